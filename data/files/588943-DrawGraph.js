// Trend drawing of the station's graph pages. The page writes a division per
// graph and a function DrawFct that records drawing calls on a jsGraphics
// object; paint() draws them on a canvas laid over the division (the time
// axis labels sit below the division, so the canvas is taller).
// The value tip follows the mouse and shows the value of the row under it on
// the scale "min|max" kept in the hidden field ValMinMaxID (set by a click in
// the legend); a double click zooms around the clicked time.
var Font = { PLAIN: "normal", BOLD: "bold", ITALIC: "italic" };

function jsGraphics(id) {
  this.cnv = document.getElementById(id);
  this.color = "#000000";
  this.stroke = 1;
  this.family = "arial";
  this.size = "10px";
  this.style = "normal";
  this.ops = [];
  this.TextID = "";
  this.ValMinMaxID = "";
}

jsGraphics.prototype.setColor = function (c) { this.ops.push(["color", c]); this.color = c; };
jsGraphics.prototype.setStroke = function (s) { this.ops.push(["stroke", s]); this.stroke = s; };
jsGraphics.prototype.setFont = function (family, size, style) {
  this.family = family; this.size = size; this.style = style || "normal";
};
jsGraphics.prototype.dL = function (x1, y1, x2, y2) { this.ops.push(["line", x1, y1, x2, y2]); };
jsGraphics.prototype.dS = function (text, x, y, bg) { this.ops.push(["text", text, x, y, bg]); };
jsGraphics.prototype.fillRect = function (x, y, w, h) { this.ops.push(["rect", x, y, w, h]); };
// One line per group of four numbers x1, y1, x2, y2, in the colour and
// thickness given.
jsGraphics.prototype.Tw = function (colour, stroke, a) { this.ops.push(["series", colour, stroke, a]); };

jsGraphics.prototype.paint = function () {
  var div = this.cnv;
  if (!div) return;
  var w = div.clientWidth, h = div.clientHeight;
  var canvas = document.createElement("canvas");
  var ratio = window.devicePixelRatio || 1;
  // A margin on the left for the labels of the first tick.
  var margin = 20;
  var cw = w + 60 + margin, ch = h + 40;
  canvas.width = cw * ratio;
  canvas.height = ch * ratio;
  canvas.style.width = cw + "px";
  canvas.style.height = ch + "px";
  canvas.style.position = "absolute";
  canvas.style.left = -margin + "px";
  canvas.style.top = "0px";
  // The labels below the drawing overlap the navigation bar: the canvas takes
  // no clicks, the division under it does.
  canvas.style.pointerEvents = "none";
  canvas.className = "jgCanvas";
  div.style.overflow = "visible";
  div.appendChild(canvas);
  var g = canvas.getContext("2d");
  g.scale(ratio, ratio);
  g.translate(margin, 0);
  g.lineCap = "square";
  g.font = this.style + " " + this.size + " " + this.family;
  g.textBaseline = "top";
  var colour = "#000000", stroke = 1;
  for (var i = 0; i < this.ops.length; i++) {
    var op = this.ops[i];
    switch (op[0]) {
      case "color": colour = op[1]; break;
      case "stroke": stroke = op[1]; break;
      case "line":
        g.strokeStyle = colour; g.lineWidth = stroke;
        g.beginPath(); g.moveTo(op[1] + 0.5, op[2] + 0.5); g.lineTo(op[3] + 0.5, op[4] + 0.5); g.stroke();
        break;
      case "rect":
        g.fillStyle = colour; g.fillRect(op[1], op[2], op[3], op[4]);
        break;
      case "text":
        var tw = g.measureText(op[1]).width;
        if (op[4]) { g.fillStyle = op[4]; g.fillRect(op[2], op[3], tw, parseInt(this.size, 10) + 2); }
        g.fillStyle = colour; g.fillText(op[1], op[2], op[3]);
        break;
      case "series":
        var a = op[3];
        g.strokeStyle = op[1]; g.lineWidth = op[2];
        g.beginPath();
        for (var k = 0; k + 3 < a.length; k += 4) {
          g.moveTo(a[k] + 0.5, a[k + 1] + 0.5); g.lineTo(a[k + 2] + 0.5, a[k + 3] + 0.5);
        }
        g.stroke();
        break;
    }
  }
  this.ops = [];
  canvas.jgMargin = margin;
  jgAttachTip(this, div, h);
};

function jgAttachTip(jg, div, h) {
  if (div.jgTip) return;
  var tip = document.createElement("div");
  tip.style.cssText = "position:absolute;display:none;pointer-events:none;z-index:5;" +
    "background:#FFFFE1;border:1px solid #808080;padding:1px 3px;font:11px arial;white-space:nowrap;";
  div.appendChild(tip);
  div.jgTip = tip;
  div.addEventListener("mousemove", function (e) {
    var r = div.getBoundingClientRect();
    var x = e.clientX - r.left, y = e.clientY - r.top;
    var scale = jg.ValMinMaxID ? document.getElementById(jg.ValMinMaxID) : null;
    var text = jg.TextID ? document.getElementById(jg.TextID) : null;
    if (!scale || !scale.value || y < 0 || y > h) { tip.style.display = "none"; return; }
    var parts = scale.value.split("|");
    var min = parseFloat(parts[0]), max = parseFloat(parts[1]);
    if (isNaN(min) || isNaN(max)) { tip.style.display = "none"; return; }
    var v = max - (max - min) * y / h;
    tip.textContent = (text && text.value ? text.value + " : " : "") + (Math.round(v * 100) / 100);
    tip.style.color = text ? text.style.color : "#000000";
    tip.style.left = (x + 12) + "px";
    tip.style.top = (y + 12) + "px";
    tip.style.display = "block";
  });
  div.addEventListener("mouseleave", function () { tip.style.display = "none"; });
  div.addEventListener("dblclick", function (e) {
    var scaleField = document.getElementById("MyTimeScale");
    if (!scaleField) return;
    var r = div.getBoundingClientRect();
    var secs = Math.round((e.clientX - r.left) * parseInt(scaleField.value, 10) / div.clientWidth);
    // The page's own query (the trace it shows, say) is kept.
    var kept = window.location.search.replace(/^\?/, "").split("&").filter(function (p) {
      return p && !/^(GrScale|GrWidth|GrHeight)=/.test(p) && !/_(GBp|GBpl|GSql)=/.test(p);
    });
    window.location.href = window.location.pathname + "?" + (kept.length ? kept.join("&") + "&" : "") +
      "GrScale=" + (e.ctrlKey ? "-" : "") + secs +
      "&GrWidth=" + document.body.offsetWidth + "&GrHeight=" + document.body.offsetHeight;
  });
}
