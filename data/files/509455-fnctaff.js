/* Function-picker script: a small panel beside an icon that sets a linear
   law y = A.x + B from two points. The points live in a hidden field as
   "x1|y1|x2|y2" (decimal comma); A and B go into their own inputs. With
   the inverse flag the law is computed from y to x. */
(function (w) {
  "use strict";
  var D = w.document, panel = null;

  function num(t) {
    var v = parseFloat(String(t === undefined ? "" : t).replace(/\s/g, "").replace(",", "."));
    return isFinite(v) ? v : 0;
  }
  /* A number as the page writes it: decimal comma, at most 6 decimals. */
  function txt(v) {
    return String(Math.round(v * 1e6) / 1e6).replace(".", ",");
  }
  function input(id) { return id ? D.getElementById(id) : null; }
  function close() {
    if (panel && panel.parentNode) panel.parentNode.removeChild(panel);
    panel = null;
  }
  w.WFnctAffClose = close;

  /* icon: the clicked picture; idX, idA, idB: ids of the points field and
     of the A and B inputs; graph, closePic: picture URLs; inverse: 0/1;
     title: panel title; pos: "top", "bottom" or a pixel offset. */
  w.WFnctAff = function (icon, idX, idA, idB, graph, closePic, inverse, title, pos) {
    close();
    var X = input(idX), A = input(idA), B = input(idB);
    var pts = String(X ? X.value : "").split("|");
    while (pts.length < 4) pts.push(pts.length < 2 ? "0" : "100");
    panel = D.createElement("div");
    panel.className = "WFnctAff";
    var r = icon && icon.getBoundingClientRect ? icon.getBoundingClientRect() : { left: 0, top: 0, right: 0 };
    var dy = pos === "top" ? -150 : pos === "bottom" ? 0 : num(pos);
    panel.setAttribute("style", "position:absolute;z-index:900;background:#F0F0F0;" +
      "border:1px solid #8D8DB1;padding:4px;font:12px Arial;left:" +
      Math.round(r.right + w.pageXOffset + 4) + "px;top:" + Math.max(0, Math.round(r.top + w.pageYOffset + dy)) + "px;");
    var head = D.createElement("div");
    head.setAttribute("style", "font-weight:bold;margin-bottom:4px;");
    head.textContent = title || "";
    panel.appendChild(head);
    if (graph) {
      var g = D.createElement("img");
      g.src = graph;
      g.setAttribute("style", "float:left;margin-right:6px;");
      panel.appendChild(g);
    }
    var tab = D.createElement("table"), fields = [];
    ["x1", "y1", "x2", "y2"].forEach(function (n, i) {
      var tr = tab.insertRow(-1), c = tr.insertCell(-1);
      c.textContent = n;
      var f = D.createElement("input");
      f.type = "text";
      f.size = 10;
      f.value = pts[i];
      tr.insertCell(-1).appendChild(f);
      fields.push(f);
    });
    panel.appendChild(tab);
    var ok = D.createElement("img");
    ok.src = closePic || "";
    ok.alt = "OK";
    ok.setAttribute("style", "cursor:pointer;");
    ok.onclick = function () {
      var v = fields.map(function (f) { return num(f.value); });
      var x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
      if (Number(inverse) === 1) { x1 = v[1]; y1 = v[0]; x2 = v[3]; y2 = v[2]; }
      if (x1 === x2) { fields[2].focus(); return; }
      var a = (y2 - y1) / (x2 - x1), b = y1 - a * x1;
      if (X) X.value = v.map(txt).join("|");
      if (A) A.value = txt(a);
      if (B) B.value = txt(b);
      [X, A, B].forEach(function (e) { if (e) e.dispatchEvent(new Event("change", { bubbles: true })); });
      close();
    };
    panel.appendChild(ok);
    D.body.appendChild(panel);
    fields[0].focus();
    return false;
  };
})(window);
