/* The schematic drawing of a resource's function blocks (the page of the
   resource's "View"). The page sets the globals (grid size gDataTabWidth x
   gDataTabHeigh cells of gCellDim pixels, the pin-record field numbers,
   gCanEdit, gNodDest, gSelectedObjId, gLabelsURL), builds the grid table
   "GrilleTab" inside the div "DivTab", calls WAddNewObj once per block and
   then WInitPlaceAllObjOnStart.

   Blocks are absolutely placed divs over the grid, input pins on their
   left, output pins on their right; links are SVG lines routed by WRoute
   (the routing script). In the editor (gCanEdit):
   - a block is moved by dragging it (it snaps to the cells);
   - a function class dragged from the class tree ("RESS^<class id>") and
     dropped on the grid adds a new block there, with the pins the page
     gives for its class (gClassIO[class id] = [pictures, width, height,
     pin records, label, caption]), so it can be wired before it is made;
   - a resource dragged from the resource tree ("RESS^<path>") is asked of
     the station (gDropURL, a hidden page calling WDropObj) and drawn where
     it fell: the blocks' inputs can take its outputs;
   - a click on an input pin then on an output pin (or the reverse) wires
     them; Delete with an input pin selected unwires it;
   - a double click on a pin toggles its Public mark and asks for its label;
   - Delete with a block selected removes it (after its question); the
     resource's own block stays.
   WPackSyn (the form's submit) packs the drawing into the field gNodDest:
   "<SCV>" then per block "<OBJ>\n<!OHD id,Xpx,Ypx,class>\n<IO>pins</IO>\n
   <PARAMS>url</PARAMS>\n</OBJ>\n", then "</SCV>".
   The read-only view shows the live labels page (gLabelsURL) over the
   grid. */
(function (w) {
  "use strict";
  var D = w.document, SVG = "http://www.w3.org/2000/svg";
  var objs = [], svg = null, selObj = null, selPin = null, drag = null, newCount = 0;
  w.gDivTab = null;

  function cell() { return w.gCellDim || 10; }
  function side(p) { return p.type & 15; }
  function byId(id) {
    for (var i = 0; i < objs.length; i++) if (objs[i].id === id) return objs[i];
    return null;
  }
  function pinOf(o, id, s) {
    if (!o) return null;
    for (var i = 0; i < o.pins.length; i++)
      if (o.pins[i].id === id && (!s || side(o.pins[i]) === s)) return o.pins[i];
    return null;
  }
  function clean(t) { return String(t || "").replace(/[,<>]/g, " "); }
  // A label field of the records ("%" and "|" came as "%25" and "%7C").
  function unfield(t) {
    return String(t || "").replace(/%(25|7C)/gi, function (m, c) { return c === "25" ? "%" : "|"; });
  }

  w.WAddNewObj = function (id, pics, x, y, wd, ht, io, cls, url, label, caption, confirmText) {
    var pins = [], f = String(io || "") === "" ? [] : String(io).split("|");
    var size = w.gIORecordSize || 7;
    for (var i = 0; i + size <= f.length; i += size) {
      pins.push({
        id: f[i + (w.gIOId || 0)], pos: parseInt(f[i + w.gIOPos], 10) || 0,
        type: parseInt(f[i + w.gIOType], 10) || 0, dobj: f[i + w.gIOObjDest] || "",
        dpin: f[i + w.gIdIoDest] || "", pub: f[i + w.gIOPublic] === "1", label: unfield(f[i + w.gIOLibelle])
      });
    }
    if (!id) id = "#" + (++newCount);
    var o = { id: id, pics: pics, x: x, y: y, w: wd || 4, h: ht || 3, pins: pins, cls: cls,
      url: url || "", label: label || "", caption: caption || "", confirm: confirmText || "" };
    objs.push(o);
    return o;
  };

  function rows(o) {
    var h = o.h;
    o.pins.forEach(function (p) { h = Math.max(h, p.pos + 1); });
    return h;
  }
  function fit(o) {
    var W = w.gDataTabWidth, H = w.gDataTabHeigh;
    o.x = Math.max(1, Math.min(o.x, W - o.w - 1));
    o.y = Math.max(0, Math.min(o.y, H - rows(o)));
  }

  function drawObj(o) {
    var c = cell(), el = o.el;
    if (!el) {
      el = o.el = D.createElement("div");
      el.className = "WSchObj";
      el.setAttribute("data-id", o.id);
      el.style.cssText = "position:absolute;box-sizing:border-box;border:1px solid #3060a0;" +
        "background:#f4f8ff;font:10px sans-serif;overflow:visible;cursor:" + (w.gCanEdit ? "move" : "default");
      var t = D.createElement("div");
      t.style.cssText = "padding:1px 2px;white-space:nowrap;overflow:hidden;font-weight:bold;";
      t.textContent = o.caption;
      t.title = (o.label || "").replace(/^\|t>/, "");
      el.appendChild(t);
      o.pins.forEach(function (p) { el.appendChild(drawPin(o, p)); });
      el.addEventListener("mousedown", function (e) { startMove(o, e); });
      el.addEventListener("dblclick", function () {
        var f = parent.document.getElementById(w.gIFrameParamName);
        if (f && o.url) f.src = o.url;
      });
      w.gDivTab.appendChild(el);
    }
    el.style.left = o.x * c + "px";
    el.style.top = o.y * c + "px";
    el.style.width = o.w * c + "px";
    el.style.height = rows(o) * c + "px";
    el.style.outline = o === selObj ? "2px solid #e08000" : "";
  }

  function drawPin(o, p) {
    var c = cell(), e = D.createElement("div"), input = side(p) === 8;
    p.el = e;
    e.className = input ? "WSchIn" : "WSchOut";
    e.setAttribute("data-pin", p.id);
    e.title = p.id.replace(/^\./, "") + (p.label ? " (" + p.label + ")" : "");
    e.style.cssText = "position:absolute;width:8px;height:6px;top:" + (p.pos * c + 2) + "px;" +
      (input ? "left:-9px;" : "right:-9px;") + "cursor:pointer;";
    pinLook(p);
    e.addEventListener("mousedown", function (ev) { ev.stopPropagation(); });
    if (!w.gCanEdit) return e;
    e.addEventListener("click", function (ev) { ev.stopPropagation(); pinClick(o, p); });
    e.addEventListener("dblclick", function (ev) {
      ev.stopPropagation();
      p.pub = !p.pub;
      if (p.pub) {
        var t = w.prompt(e.title, p.label);
        if (t !== null) p.label = clean(t);
      }
      pinLook(p);
    });
    return e;
  }
  function pinLook(p) {
    var sel = selPin && selPin.p === p;
    p.el.style.background = sel ? "#e08000" : p.pub ? "#20a040" : "#3060a0";
  }

  function pinClick(o, p) {
    if (selPin && side(selPin.p) !== side(p.type === undefined ? p : p)) {
      var a = side(p) === 8 ? { o: o, p: p } : selPin, b = side(p) === 8 ? selPin : { o: o, p: p };
      if (side(a.p) === 8 && side(b.p) === 2 && a.o !== b.o) {
        a.p.dobj = b.o.id;
        a.p.dpin = b.p.id;
      }
      var old = selPin.p;
      selPin = null;
      pinLook(old);
      pinLook(p);
      drawLinks();
      return;
    }
    var prev = selPin ? selPin.p : null;
    selPin = prev === p ? null : { o: o, p: p };
    if (prev) pinLook(prev);
    pinLook(p);
  }

  function select(o) {
    var prev = selObj;
    selObj = o;
    if (prev) drawObj(prev);
    if (o) drawObj(o);
  }

  function startMove(o, e) {
    select(o);
    if (!w.gCanEdit || e.button !== 0) return;
    drag = { o: o, x: e.clientX, y: e.clientY, ox: o.x, oy: o.y };
    e.preventDefault();
  }
  D.addEventListener("mousemove", function (e) {
    if (!drag) return;
    var c = cell(), o = drag.o;
    o.x = drag.ox + Math.round((e.clientX - drag.x) / c);
    o.y = drag.oy + Math.round((e.clientY - drag.y) / c);
    fit(o);
    drawObj(o);
    drawLinks();
  });
  D.addEventListener("mouseup", function () { drag = null; });

  function busyCells() {
    var map = {};
    objs.forEach(function (o) {
      for (var x = o.x; x < o.x + o.w; x++)
        for (var y = o.y; y < o.y + rows(o); y++) map[x + "," + y] = 1;
    });
    return function (x, y) { return map[x + "," + y] === 1; };
  }

  function drawLinks() {
    if (!svg) return;
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var c = cell(), busy = busyCells(), W = w.gDataTabWidth, H = w.gDataTabHeigh;
    objs.forEach(function (o) {
      o.pins.forEach(function (p) {
        if (side(p) !== 8 || !p.dpin) return;
        var src = byId(p.dobj === "" ? "." : p.dobj), sp = pinOf(src, p.dpin, 2);
        if (!src || !sp) return;
        var x1 = src.x + src.w, y1 = src.y + sp.pos, x2 = o.x - 1, y2 = o.y + p.pos;
        var pts = w.WRoute ? w.WRoute(busy, x1, y1, x2, y2, W, H) : [[x1, y1], [x2, y2]];
        var line = D.createElementNS(SVG, "polyline");
        var s = [[x1 * c, y1 * c + 5]];
        pts.forEach(function (q) { s.push([q[0] * c + 5, q[1] * c + 5]); });
        s.push([o.x * c, y2 * c + 5]);
        line.setAttribute("points", s.map(function (q) { return q.join(","); }).join(" "));
        line.setAttribute("fill", "none");
        line.setAttribute("stroke", p.type === 32904 ? "#c03030" : "#204080");
        line.setAttribute("stroke-width", "1.5");
        line.setAttribute("data-link", o.id + p.id);
        svg.appendChild(line);
      });
    });
  }

  w.WInitPlaceAllObjOnStart = function (grid) {
    var div = w.gDivTab = D.getElementById("DivTab");
    if (!div || !grid) return;
    div.style.left = "0";
    svg = D.createElementNS(SVG, "svg");
    svg.setAttribute("width", grid.offsetWidth || w.gDataTabWidth * cell());
    svg.setAttribute("height", grid.offsetHeight || w.gDataTabHeigh * cell());
    svg.style.cssText = "position:absolute;left:0;top:0;pointer-events:none;z-index:2;";
    div.appendChild(svg);
    // In the view the blocks sit above the frame of live pin labels (which
    // lie beside them), so a double click on a block still opens its page.
    var z = w.gCanEdit ? 3 : 5;
    objs.forEach(function (o) { fit(o); drawObj(o); if (o.el) o.el.style.zIndex = z; });
    var s = byId(w.gSelectedObjId);
    if (s && w.gCanEdit) select(s);
    drawLinks();
    if (!w.gCanEdit && w.gLabelsURL) {
      var f = D.createElement("iframe");
      f.src = w.gLabelsURL;
      f.setAttribute("allowtransparency", "true");
      f.style.cssText = "position:absolute;left:0;top:0;border:0;background:transparent;z-index:4;width:" +
        svg.getAttribute("width") + "px;height:" + svg.getAttribute("height") + "px;";
      div.appendChild(f);
    }
  };

  w.fOnDragOver = function (e) {
    if (w.gCanEdit && e && e.preventDefault) e.preventDefault();
    return false;
  };
  w.fOnDrop = function (e) {
    if (e && e.preventDefault) e.preventDefault();
    if (!w.gCanEdit) return false;
    var t = "";
    try { t = e.dataTransfer.getData("text"); } catch (x) { t = ""; }
    if (!t) { try { t = w.top.gWDDValue || ""; } catch (x) { t = ""; } }
    var r = w.gDivTab.getBoundingClientRect(), c = cell();
    var at = { x: Math.floor((e.clientX - r.left) / c), y: Math.floor((e.clientY - r.top) / c) };
    var res = /^RESS\^(:[^\^]+)$/.exec(String(t));
    if (res && w.gDropURL) {
      // A resource: the station answers with its block (WDropObj).
      w.gDropAt = at;
      var f = D.getElementById("WSchDropFrame");
      if (!f) {
        f = D.createElement("iframe");
        f.id = "WSchDropFrame";
        f.style.display = "none";
        D.body.appendChild(f);
      }
      f.src = w.gDropURL + "?NOD=" + encodeURIComponent(res[1]);
      return false;
    }
    var m = /^RESS\^(\d+)$/.exec(String(t));
    if (!m) return false;
    var cls = parseInt(m[1], 10);
    // The class's pins (gClassIO, from the page) let the new block be wired
    // at once; the station makes it, and names it, when the drawing is posted.
    var t = (w.gClassIO && w.gClassIO[cls]) || ["", 4, 3, "", "", "F?"];
    show(w.WAddNewObj("", t[0], at.x, at.y, t[1] || 4, t[2] || 3, t[3], cls, "", t[4], t[5] || "F?", ""));
    return false;
  };
  function show(o) {
    fit(o);
    drawObj(o);
    o.el.style.zIndex = 3;
    select(o);
    drawLinks();
  }
  // The block of a dropped resource, at the place of the drop; a resource
  // drawn already is only selected. Its outputs can feed the blocks'
  // inputs; the station keeps its place for the resource's own drawing.
  w.WDropObj = function (id, pics, x, y, wd, ht, io, cls, url, label, caption, confirmText) {
    if (!w.gCanEdit) return;
    var known = byId(id);
    if (known) { select(known); return; }
    var at = w.gDropAt || { x: x, y: y };
    show(w.WAddNewObj(id, pics, at.x, at.y, wd, ht, io, cls, url, label, caption, confirmText));
  };
  w.OnSelectObjHandler = function () { select(null); };
  w.OnKeyPressed = function (e) {
    e = e || w.event;
    var k = e.key || "";
    if (k !== "Delete" && k !== "Backspace") return true;
    if (e.target && /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName)) return true;
    if (selPin) {
      selPin.p.dobj = selPin.p.dpin = "";
      var p = selPin.p;
      selPin = null;
      pinLook(p);
      drawLinks();
      return false;
    }
    if (selObj && selObj.id !== "." && (!selObj.confirm || w.confirm(selObj.confirm))) {
      var o = selObj;
      selObj = null;
      objs.splice(objs.indexOf(o), 1);
      if (o.el) o.el.remove();
      objs.forEach(function (x) {
        x.pins.forEach(function (q) { if (q.dobj === o.id) q.dobj = q.dpin = ""; });
      });
      drawLinks();
    }
    return false;
  };

  w.WPackSyn = function () {
    var out = "<SCV>";
    objs.forEach(function (o) {
      if (!o.cls) return;
      out += "<OBJ>\n<!OHD " + o.id + "," + o.x + "px," + o.y + "px," + o.cls + ">\n<IO>";
      out += o.pins.map(function (p) {
        return [p.id, p.pos, p.type, p.dobj, p.dpin, p.pub ? 1 : 0, clean(p.label)].join(",");
      }).join(",");
      out += "</IO>\n<PARAMS>" + clean(o.url) + "</PARAMS>\n</OBJ>\n";
    });
    out += "</SCV>";
    var f = D.getElementsByName(w.gNodDest || "Blob")[0];
    if (f) f.value = out;
    return true;
  };
  w.WSchemaObjects = function () { return objs; };
})(window);
