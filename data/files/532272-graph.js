// Point graphs: curves of points on a picture, points dragged with the mouse.
// WGraphCreate(id, pointPic, pointSize, backPic, width, height, areaX, areaY,
//   areaW, areaH, x0, x1, y0, y1, xStep, yStep, xLegend, yLegend, xUnit,
//   yUnit, precision)
// WGraphAddCurve(id, name, rowBase, column, colour, weight, editMode,
//   refName, refColour, refWeight, refX, refY, x3d, y3d, points)
// WGraphStart(id)
// points: "flags|x|y[|cell];" per point. Flags: 1 fixed, 2 moves in x,
// 4 moves in y, 8 may pass its neighbours in x.
var WGraphs = {};
var WGraphNS = "http://www.w3.org/2000/svg";

function WGraphCreate(id, pPic, pSize, bPic, w, h, ax, ay, aw, ah, x0, x1, y0, y1,
                      xs, ys, xl, yl, xu, yu, prec) {
  var sx = (x1 - x0) != 0 ? aw / (x1 - x0) : 1;
  var sy = (y1 - y0) != 0 ? ah / (y1 - y0) : 1;
  WGraphs[id] = {id: id, pPic: pPic, pSize: pSize || 8, bPic: bPic, w: w, h: h, ax: ax, ay: ay,
    aw: aw, ah: ah, x0: x0, x1: x1, y0: y0, y1: y1, sx: sx, sy: sy, gx: xs * sx, gy: ys * sy,
    xl: xl, yl: yl, xu: xu, yu: yu, prec: prec, curves: []};
}

function WGraphAddCurve(id, name, rowBase, col, colour, weight, edit, rName, rColour, rWeight,
                        rX, rY, x3d, y3d, pts) {
  var g = WGraphs[id];
  if (!g) return;
  var c = {name: name, rowBase: rowBase, col: col, colour: colour || "#000000",
    weight: weight || 1, edit: edit, rName: rName, rColour: rColour, rWeight: rWeight,
    rX: rX, rY: rY, x3d: x3d, y3d: y3d, points: []};
  var items = (pts || "").split(";");
  for (var i = 0; i < items.length; i++) {
    if (!items[i]) continue;
    var f = items[i].split("|");
    c.points.push({flags: parseInt(f[0], 10) || 0, x: parseFloat(f[1]) || 0,
      y: parseFloat(f[2]) || 0, cell: f.length > 3 ? parseInt(f[3], 10) || 0 : 0});
  }
  g.curves.push(c);
}

function WGraphPad(n) {
  var s = String(Math.max(0, n));
  while (s.length < 4) s = "0" + s;
  return s;
}

function WGraphPx(g, x) { return g.ax + (x - g.x0) * g.sx; }
function WGraphPy(g, y) { return g.ay + g.ah - (y - g.y0) * g.sy; }

function WGraphRound(g, v) {
  var m = Math.pow(10, g.prec || 0);
  return Math.round(v * m) / m;
}

function WGraphEl(tag, attrs, parent) {
  var e = document.createElementNS(WGraphNS, tag);
  for (var k in attrs) e.setAttribute(k, attrs[k]);
  if (parent) parent.appendChild(e);
  return e;
}

function WGraphDraw(g) {
  var svg = g.svg;
  while (svg.firstChild) svg.removeChild(svg.firstChild);
  if (g.bPic) WGraphEl("image", {href: "/WEB/LIB-" + g.bPic, x: 0, y: 0, width: g.w, height: g.h}, svg);
  var grid = WGraphEl("g", {stroke: "#C0C0C0", "stroke-width": 1}, svg);
  if (g.gx > 2) for (var x = g.ax; x <= g.ax + g.aw + 0.5; x += g.gx)
    WGraphEl("line", {x1: x, y1: g.ay, x2: x, y2: g.ay + g.ah}, grid);
  if (g.gy > 2) for (var y = g.ay + g.ah; y >= g.ay - 0.5; y -= g.gy)
    WGraphEl("line", {x1: g.ax, y1: y, x2: g.ax + g.aw, y2: y}, grid);
  WGraphEl("rect", {x: g.ax, y: g.ay, width: g.aw, height: g.ah, fill: "none", stroke: "#808080"}, svg);
  var lx = WGraphEl("text", {x: g.ax + g.aw, y: g.ay + g.ah + 14, "text-anchor": "end",
    "font-size": 11}, svg);
  lx.textContent = g.xl + (g.xu ? " (" + g.xu + ")" : "");
  var ly = WGraphEl("text", {x: g.ax, y: Math.max(11, g.ay - 4), "font-size": 11}, svg);
  ly.textContent = g.yl + (g.yu ? " (" + g.yu + ")" : "");
  for (var i = 0; i < g.curves.length; i++) WGraphDrawCurve(g, g.curves[i]);
}

function WGraphLine(g, c, dx, dy, colour, weight, parent) {
  var d = "";
  for (var j = 0; j < c.points.length; j++) {
    var p = c.points[j];
    d += (j ? " L" : "M") + (WGraphPx(g, p.x + dx) + c.x3d) + " " + (WGraphPy(g, p.y + dy) - c.y3d);
  }
  if (d) WGraphEl("path", {d: d, fill: "none", stroke: colour, "stroke-width": weight}, parent);
}

function WGraphDrawCurve(g, c) {
  var grp = WGraphEl("g", {}, g.svg);
  if (c.rName) WGraphLine(g, c, c.rX, c.rY, c.rColour || "#C0C0C0", c.rWeight || 1, grp);
  WGraphLine(g, c, 0, 0, c.colour, c.weight, grp);
  for (var j = 0; j < c.points.length; j++) {
    var p = c.points[j];
    var movable = c.edit && (p.flags & 6);
    if (!movable) continue;
    var s = g.pSize, px = WGraphPx(g, p.x) + c.x3d, py = WGraphPy(g, p.y) - c.y3d;
    var e = g.pPic ? WGraphEl("image", {href: "/WEB/LIB-" + g.pPic, x: px - s / 2, y: py - s / 2,
      width: s, height: s}, grp) : WGraphEl("circle", {cx: px, cy: py, r: s / 2, fill: c.colour}, grp);
    e.style.cursor = "move";
    e.addEventListener("mousedown", WGraphGrab(g, c, j));
  }
}

function WGraphGrab(g, c, j) {
  return function (ev) {
    ev.preventDefault();
    var p = c.points[j], sx = ev.clientX, sy = ev.clientY, x0 = p.x, y0 = p.y;
    function move(e) {
      var x = x0, y = y0;
      if ((c.edit & 1) && (p.flags & 2)) x = WGraphRound(g, x0 + (e.clientX - sx) / g.sx);
      if ((c.edit & 2) && (p.flags & 4)) y = WGraphRound(g, y0 - (e.clientY - sy) / g.sy);
      x = Math.min(Math.max(x, Math.min(g.x0, g.x1)), Math.max(g.x0, g.x1));
      y = Math.min(Math.max(y, Math.min(g.y0, g.y1)), Math.max(g.y0, g.y1));
      if (!(p.flags & 8)) {
        if (j > 0) x = Math.max(x, c.points[j - 1].x);
        if (j + 1 < c.points.length) x = Math.min(x, c.points[j + 1].x);
      }
      p.x = x;
      p.y = y;
      WGraphStore(c, j);
      WGraphDraw(g);
    }
    function up() {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
    }
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  };
}

function WGraphStore(c, j) {
  if (c.inputs && c.inputs[j]) c.inputs[j].value = c.points[j].x + "|" + c.points[j].y;
}

function WGraphStart(id) {
  var g = WGraphs[id];
  var t = document.getElementById(id);
  if (!g || !t) return;
  var cell = t.insertRow(-1).insertCell(-1);
  g.svg = WGraphEl("svg", {width: g.w, height: g.h, viewBox: "0 0 " + g.w + " " + g.h}, cell);
  for (var i = 0; i < g.curves.length; i++) {
    var c = g.curves[i];
    c.inputs = [];
    for (var j = 0; j < c.points.length; j++) {
      var n = c.points[j].cell > 0 ? c.points[j].cell : j + 1;
      var inp = document.createElement("input");
      inp.type = "hidden";
      inp.name = "C_" + WGraphPad(c.rowBase + n) + WGraphPad(c.col);
      cell.appendChild(inp);
      c.inputs.push(inp);
      WGraphStore(c, j);
    }
  }
  WGraphDraw(g);
}
