/* Function-picker script: a small panel beside an icon that sets the two
   coefficients of a linear scale F(x) = A.x + B from two points. The
   hidden field holds four x values "x1|x2|x1'|x2'": the two of mode 1 in
   fields 1 and 2, the two of mode 0 in fields 3 and 4. The panel shows the
   x values of its mode with F(x) of the current A and B beside them; on
   OK it writes A (the slope) and B (F(0)) with a decimal comma into their
   inputs, and the two x values back into their fields of the hidden one,
   keeping the other two. */
(function (w) {
  "use strict";
  var D = w.document, panel = null;

  function num(t) {
    var v = parseFloat(String(t === undefined ? "" : t).replace(/\s/g, "").replace(",", "."));
    return isFinite(v) ? v : NaN;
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

  /* icon: the clicked picture; idX, idA, idB: ids of the hidden x field
     and of the A and B inputs; graph, closePic: picture URLs; mode: 0/1;
     title: panel title; pos: "top", "middle" or "bottom" (where the panel
     opens beside the icon). */
  w.WFnctAff = function (icon, idX, idA, idB, graph, closePic, mode, title, pos) {
    close();
    var X = input(idX), A = input(idA), B = input(idB);
    var xs = String(X ? X.value : "").split("|");
    while (xs.length < 4) xs.push("");
    var first = Number(mode) === 1 ? 0 : 2;
    var a = num(A ? A.value : ""), b = num(B ? B.value : "");
    panel = D.createElement("div");
    panel.className = "WFnctAff";
    var r = icon && icon.getBoundingClientRect ? icon.getBoundingClientRect() : { left: 0, top: 0, right: 0 };
    var dy = pos === "top" ? -150 : pos === "middle" ? -75 : 0;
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
    /* rows: x1, F(x1), x2, F(x2) */
    var tab = D.createElement("table"), fields = [];
    [0, 1].forEach(function (k) {
      var x = xs[first + k], fx = num(x) * a + b;
      [["x" + (k + 1), x], ["F(x" + (k + 1) + ")", isFinite(fx) ? txt(fx) : ""]].forEach(function (p) {
        var tr = tab.insertRow(-1);
        tr.insertCell(-1).textContent = p[0];
        var f = D.createElement("input");
        f.type = "text";
        f.size = 10;
        f.value = p[1];
        tr.insertCell(-1).appendChild(f);
        fields.push(f);
      });
    });
    panel.appendChild(tab);
    var ok = D.createElement("img");
    ok.src = closePic || "";
    ok.alt = "OK";
    ok.setAttribute("style", "cursor:pointer;");
    ok.onclick = function () {
      var v = fields.map(function (f) { return num(f.value); });
      var bad = v.findIndex(function (n) { return !isFinite(n); });
      if (bad < 0 && v[0] === v[2]) bad = 2;
      if (bad >= 0) { fields[bad].focus(); return; }
      var slope = (v[3] - v[1]) / (v[2] - v[0]);
      xs[first] = txt(v[0]);
      xs[first + 1] = txt(v[2]);
      if (X) X.value = xs.join("|");
      if (A) A.value = txt(slope);
      if (B) B.value = txt(v[1] - slope * v[0]);
      [X, A, B].forEach(function (e) { if (e) e.dispatchEvent(new Event("change", { bubbles: true })); });
      close();
    };
    panel.appendChild(ok);
    D.body.appendChild(panel);
    fields[0].focus();
    return false;
  };
})(window);
