/* Tree script: draws the rows of a tree from its item text, opens and
   closes branches, and posts clicks and drops through the tree's hidden
   input ("url or key", or "dragged key^target key"). */
(function (w) {
  "use strict";
  var D = w.document, trees = w.WTrees = w.WTrees || {}, dragged = null;
  function gif(id) { return "/WEB/LIB.gif-" + id; }
  function img(src, width) {
    var i = D.createElement("img");
    i.src = src;
    i.style.verticalAlign = "middle";
    if (width) { i.width = width; i.height = width; }
    return i;
  }
  /* Records from position p and their subtrees, below parent. */
  function parse(s, p, parent, level, all) {
    for (;;) {
      var len = parseInt(s.substr(p + 6, 4), 16), next = parseInt(s.substr(p, 6), 16);
      if (!(len > 22)) return;
      var f = s.substr(p + 23, len - 23).split("\t");
      var it = { pos: p, parent: parent, level: level, open: s.charAt(p + 10) === "1",
        kids: [], sel: s.charAt(p + 12) === "1", icon: parseInt(s.substr(p + 13, 8), 16),
        style: parseInt(s.charAt(p + 21), 16) || 0, caption: f[0] || "", url: f[1] || "",
        key: f[2] || "" };
      all.push(it);
      if (parent) parent.kids.push(it);
      if (s.charAt(p + 11) === "1") parse(s, p + len, it, level + 1, all);
      if (!(next > p)) return;
      p = next;
    }
  }
  function shown(it) {
    for (var a = it.parent; a; a = a.parent) if (!a.open) return false;
    return true;
  }
  function frameOf(name) { return name ? (w.WFrameSearch && w.WFrameSearch(name)) : null; }
  function withSize(url, name) {
    var f = frameOf(name);
    if (!f || !w._GetFrameWidth) return url;
    return url + (url.indexOf("?") < 0 ? "?" : "&") + "SCD=" + w._GetFrameWidth(name) + "," +
      w._GetFrameHeight(name);
  }
  function submit(t) {
    var f = t.input && t.input.form;
    if (f) { if (f.requestSubmit) f.requestSubmit(); else f.submit(); }
  }

  function Tree(a) {
    this.name = a[2]; this.pExp = a[3]; this.pCol = a[4]; this.pLeaf = a[5];
    this.input = D.getElementsByName(a[6])[0] || null; this.target = a[7];
    this.imgW = a[8] || 0; this.autoSend = a[9]; this.dnd = a[10]; this.pBlank = a[11];
    this.linked = a[12]; this.ctx = a[13]; this.rootCtx = a[14]; this.dbl = a[15];
    this.color = a[17] || "#E1E1E1"; this.items = []; this.current = null;
    this.table = D.getElementById("Menu" + this.name);
    parse(a[0] || "", 0, null, 0, this.items);
    var chain = String(a[16] || "").split("|"), byPos = {}, i;
    for (i = 0; i < this.items.length; i++) byPos[this.items[i].pos] = this.items[i];
    /* Every item of the selected chain opens, so the selected one shows. */
    for (i = 1; i < chain.length; i++) if (byPos[chain[i]]) byPos[chain[i]].open = true;
    var sel = chain[0] !== "" ? byPos[chain[0]] : null;
    this.draw();
    if (sel) {
      this.mark(sel);
      if (sel.url && !/[?&]Refr(=|&|$)/.test(w.location.search) && frameOf(this.target))
        this.load(sel);
    }
  }
  Tree.prototype.draw = function () {
    var t = this, tb = t.table;
    if (!tb) return;
    var body = tb.tBodies[0] || tb.appendChild(D.createElement("tbody"));
    t.items.forEach(function (it) {
      var tr = D.createElement("tr"), td = D.createElement("td");
      td.style.whiteSpace = "nowrap";
      td.style.cursor = "pointer";
      td.style.paddingLeft = (it.level * (t.imgW || 16)) + "px";
      var m = img(gif(it.kids.length ? (it.open ? t.pCol : t.pExp) : t.pLeaf), 0);
      m.className = "WTreeMark";
      m.addEventListener("click", function (e) {
        e.stopPropagation();
        if (it.kids.length) t.toggle(it, !it.open, e.shiftKey);
      });
      td.appendChild(m);
      if (it.icon) {
        var ic = img(gif(it.icon), t.imgW);
        if (it.style & 4) ic.style.opacity = "0.4";
        td.appendChild(ic);
      }
      var sp = D.createElement("span");
      sp.innerHTML = "&nbsp;" + it.caption;
      sp.style.fontSize = "12px";
      if (it.style & 1) sp.style.fontStyle = "italic";
      if (it.style & 2) sp.style.fontWeight = "bold";
      td.appendChild(sp);
      tr.appendChild(td);
      it.tr = tr; it.mk = m; it.td = td;
      if (!shown(it)) tr.style.display = "none";
      td.addEventListener("click", function () { t.click(it); });
      td.addEventListener("dblclick", function () { if (t.dbl) t.dbl(it.url); });
      td.addEventListener("contextmenu", function (e) {
        if (!t.ctx) return;
        var root = t.rootCtx && it === t.items[0];
        if (t.ctx(it.url, root, e.target) === false) e.preventDefault();
      });
      if (t.dnd && it.key) t.dragDrop(it, tr);
      body.appendChild(tr);
    });
  };
  Tree.prototype.dragDrop = function (it, tr) {
    var t = this;
    tr.draggable = true;
    tr.addEventListener("dragstart", function (e) {
      dragged = it;
      if (e.dataTransfer) e.dataTransfer.setData("text/plain", it.key);
    });
    tr.addEventListener("dragover", function (e) { if (dragged && dragged !== it) e.preventDefault(); });
    tr.addEventListener("drop", function (e) {
      e.preventDefault();
      if (!dragged || dragged === it) return;
      if (t.input) t.input.value = dragged.key + "^" + it.key;
      dragged = null;
      submit(t);
    });
  };
  Tree.prototype.toggle = function (it, open, deep) {
    var t = this;
    (function set(x) {
      if (!x.kids.length) return;
      x.open = open;
      x.mk.src = gif(open ? t.pCol : t.pExp);
      if (deep) x.kids.forEach(set);
    })(it);
    t.items.forEach(function (x) { if (x.tr) x.tr.style.display = shown(x) ? "" : "none"; });
  };
  Tree.prototype.mark = function (it) {
    var own = [this], n = this.linked && trees[this.linked];
    if (n) own.push(n);
    own.forEach(function (x) {
      if (x.current && x.current.td) x.current.td.style.backgroundColor = "";
      x.current = null;
    });
    this.current = it;
    if (it.td) it.td.style.backgroundColor = this.color;
  };
  Tree.prototype.load = function (it) {
    var f = frameOf(this.target), url = withSize(it.url, this.target);
    if (f) f.location.href = url;
    else if (this.target) w.open(url, this.target);
  };
  Tree.prototype.click = function (it) {
    if (!it.url && !it.key) return;
    this.mark(it);
    if (it.url && this.target) this.load(it);
    if (this.input) this.input.value = it.url || it.key;
    if (this.autoSend) submit(this);
  };

  w.WTreeExecute = function () {
    var t = new Tree(arguments);
    trees[t.name] = t;
    return t;
  };
})(window);
