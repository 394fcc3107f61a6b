/* Drop-down menu script. A page declares a menu by setting the settings
   variables (isHorizontal, fontStyle, fontColor, itemBackColor, itemAlign,
   menuBackColor, transparency, shadowColor, shadowLen, menuWidth,
   itemTarget, arrowImageMain/Sub, separatorImage, separatorVImage,
   popupMode, VarDynRef, itemStyles) and the entry list menuItems, then
   calling apy_init(). Entries: [text, link, icon, icon2, status, target,
   style]; the leading "|" of the text give the depth, "-" is a separator,
   style indexes itemStyles. The menu is drawn where the calling script
   element stands (a popup menu at the end of the page, hidden until
   apy_popup). iMenu counts the menus; menu m is the one made by the
   m-th call, from 0. */
(function (w) {
  "use strict";
  var D = w.document, menus = [];
  w.iMenu = 0;

  function g(name, def) { return w[name] === undefined ? def : w[name]; }
  function pair(v, i) { return Array.isArray(v) ? v[i] : v; }
  function color(c) { return c && c !== "---" ? c : ""; }

  /* Font text: {"font"|"fontStyle": "...", "fontWeight": "...", ...}; a
     size or a family may trail the value of the last key. */
  function font(text) {
    var o = {}, f = {};
    try { o = JSON.parse(text || "{}"); } catch (e) { o = {}; }
    Object.keys(o).forEach(function (k) {
      var words = String(o[k]).trim().split(/\s+/);
      if (k === "font" || k === "fontStyle") f.fontStyle = words.shift();
      else if (k === "fontWeight") f.fontWeight = words.shift();
      else if (k === "fontSize") { f.fontSize = words.shift(); }
      else if (k === "fontFamily") { f.fontFamily = words.join(" "); words = []; }
      if (words.length && /^\d+(px|pt)$/.test(words[0])) f.fontSize = words.shift();
      if (words.length) f.fontFamily = words.join(" ");
    });
    return f;
  }
  function style(s) {
    var r = {};
    (s || []).forEach(function (p) {
      var i = String(p).indexOf("="), k = String(p).slice(0, i), v = String(p).slice(i + 1);
      if (k === "fontStyle") r.font = font(v);
      else if (k === "fontColor" || k === "itemBackColor") r[k] = v.split(",");
    });
    return r;
  }

  function settings() {
    return {
      horizontal: Number(g("isHorizontal", 0)) === 1,
      font: font(g("fontStyle", "")),
      fontColor: g("fontColor", ["#000000", "#000000"]),
      back: g("itemBackColor", ["#FFFFFF", "#DDDDDD"]),
      align: g("itemAlign", "left"),
      menuBack: g("menuBackColor", ""),
      /* The menu actor writes 100 minus its style's transparency here: the
         menu's opacity in percent. */
      opacity: Math.min(100, Math.max(0, Number(g("transparency", 100)))) / 100,
      shadow: Number(g("shadowLen", 0)) > 0 ? g("shadowLen", 0) + "px " + g("shadowLen", 0) + "px " +
        g("shadowLen", 0) + "px " + color(g("shadowColor", "#808080")) : "",
      width: g("menuWidth", ""),
      target: g("itemTarget", ""),
      arrowMain: pair(g("arrowImageMain", ""), 0),
      arrowSub: pair(g("arrowImageSub", ""), 0),
      sepImage: g("separatorImage", ""),
      sepVImage: g("separatorVImage", ""),
      popup: Number(g("popupMode", 0)) === 1,
      varDyn: g("VarDynRef", ""),
      styles: (g("itemStyles", []) || []).map(style),
      items: (g("menuItems", []) || []).slice()
    };
  }

  function css(el, o) { for (var k in o) if (o[k] !== undefined && o[k] !== "") el.style[k] = o[k]; }

  /* Colours of an item: its own style while dominant, else the menu's. */
  function paint(m, it, over) {
    var st = it.dominant && m.s.styles[it.style] ? m.s.styles[it.style] : {};
    var fc = st.fontColor || m.s.fontColor, bc = st.itemBackColor || m.s.back;
    it.el.style.color = color(pair(fc, over ? 1 : 0)) || color(pair(fc, 0));
    it.el.style.backgroundColor = color(pair(bc, over ? 1 : 0)) || color(pair(bc, 0));
    var f = st.font || m.s.font;
    it.el.style.fontStyle = f.fontStyle || "";
    it.el.style.fontWeight = f.fontWeight || "";
    it.el.style.fontSize = f.fontSize || "";
    it.el.style.fontFamily = f.fontFamily || "";
  }

  function box(m, sub) {
    var b = D.createElement("div");
    b.className = sub ? "apyMenu apySub" : "apyMenu";
    css(b, { backgroundColor: color(m.s.menuBack), opacity: String(m.s.opacity), boxShadow: m.s.shadow,
      display: sub || m.s.popup ? "none" : (m.s.horizontal ? "flex" : "block"),
      position: sub || m.s.popup ? "absolute" : "relative", zIndex: sub || m.s.popup ? "990" : "",
      whiteSpace: "nowrap", width: !sub && m.s.width && !m.s.horizontal ? m.s.width + "px" : "" });
    return b;
  }

  function hideSubs(list) {
    list.forEach(function (it) {
      if (it.sub) { it.sub.style.display = "none"; hideSubs(it.children); }
    });
  }

  function build(m, list, parent, top) {
    list.forEach(function (it) {
      var row;
      if (it.sep) {
        row = D.createElement("img");
        row.src = top && m.s.horizontal ? m.s.sepVImage || m.s.blank : m.s.sepImage || m.s.blank;
        css(row, { display: "block", margin: "auto", width: top && m.s.horizontal ? "5px" : "100%",
          height: top && m.s.horizontal ? "16px" : "5px" });
        parent.appendChild(row);
        it.el = row;
        return;
      }
      row = D.createElement("a");
      row.className = "apyItem";
      css(row, { display: "block", padding: "3px", cursor: "pointer", textAlign: m.s.align,
        textDecoration: "none" });
      if (it.icon) {
        var ic = D.createElement("img");
        ic.src = it.icon;
        css(ic, { width: "16px", height: "16px", verticalAlign: "middle", marginRight: "3px" });
        row.appendChild(ic);
      }
      row.appendChild(D.createElement("span")).textContent = it.text;
      if (it.children.length && (top ? m.s.arrowMain : m.s.arrowSub)) {
        var ar = D.createElement("img");
        ar.src = top ? m.s.arrowMain : m.s.arrowSub;
        css(ar, { width: "7px", height: "7px", marginLeft: "4px", verticalAlign: "middle" });
        row.appendChild(ar);
      }
      it.el = row;
      setLink(m, it);
      parent.appendChild(row);
      paint(m, it, false);
      if (it.children.length) {
        it.sub = box(m, true);
        build(m, it.children, it.sub, false);
        parent.appendChild(it.sub);
      }
      row.addEventListener("mouseenter", function () {
        paint(m, it, true);
        hideSubs(list);
        if (!it.sub) return;
        it.sub.style.display = "block";
        var horiz = top && m.s.horizontal;
        it.sub.style.left = (horiz ? row.offsetLeft : row.offsetLeft + row.offsetWidth) + "px";
        it.sub.style.top = (horiz ? row.offsetTop + row.offsetHeight : row.offsetTop) + "px";
      });
      row.addEventListener("mouseleave", function () { paint(m, it, false); });
    });
  }

  function setLink(m, it) {
    var a = it.el, target = it.target || m.s.target;
    if (!it.link) { a.removeAttribute("href"); a.style.cursor = "default"; return; }
    a.href = it.link;
    if (target && target !== "_self" && !/^javascript:/i.test(it.link)) a.target = target;
    else a.removeAttribute("target");
  }

  /* The entries as a tree by their "|" depth. */
  function tree(m) {
    var root = { children: [] }, stack = [], all = [], min = 99;
    m.s.items.forEach(function (e) { min = Math.min(min, /^\|*/.exec(String(e[0]))[0].length); });
    m.s.items.forEach(function (e) {
      var t = String(e[0]), d = /^\|*/.exec(t)[0].length - min, text = t.replace(/^\|*/, "");
      var it = { text: text, sep: text === "-", link: e[1] || "", icon: e[2] || "", target: e[5] || "",
        style: e[6] === undefined || e[6] === "" ? -1 : Number(e[6]), children: [] };
      it.dominant = it.style >= 0;
      stack.length = Math.min(stack.length, d);
      var parent = stack.length ? stack[stack.length - 1] : root;
      parent.children.push(it);
      stack.push(it);
      all.push(it);
    });
    m.root = root.children;
    m.all = all;
  }

  /* Dominant mode: digit i of the VarDyn input turns the style of entry i
     on; until the first refresh fills it the entries keep their own. */
  function watch(m) {
    var last = "";
    m.timer = w.setInterval(function () {
      var inp = D.getElementsByName(m.s.varDyn)[0];
      if (!inp || inp.value === last) return;
      last = inp.value;
      m.all.forEach(function (it, i) {
        if (it.sep) return;
        it.dominant = last.charAt(i) === "1" && m.s.styles.length > 0;
        if (it.dominant && it.style < 0) it.style = 0;
        paint(m, it, false);
      });
    }, 250);
  }

  w.apy_init = function () {
    var m = { s: settings(), n: menus.length };
    m.s.blank = g("blankImage", "");
    tree(m);
    m.el = box(m, false);
    m.el.className += " apyMenu" + m.n;
    build(m, m.root, m.el, true);
    var here = D.currentScript;
    function place() {
      if (!m.s.popup && here && here.parentNode) here.parentNode.insertBefore(m.el, here);
      else D.body.appendChild(m.el);
    }
    if (D.body) place(); else D.addEventListener("DOMContentLoaded", place);
    D.addEventListener("mousedown", function (e) {
      if (!m.el.contains(e.target)) { hideSubs(m.root); if (m.s.popup) m.el.style.display = "none"; }
    });
    if (m.s.varDyn) watch(m);
    menus.push(m);
    w.iMenu = menus.length;
    return m.n;
  };

  function item(menu, i) {
    var m = menus[menu];
    return m && m.all[i] ? { m: m, it: m.all[i] } : null;
  }
  w.apy_changeItemText = function (menu, i, text) {
    var x = item(menu, i);
    if (!x || x.it.sep) return false;
    x.it.text = String(text);
    x.it.el.querySelector("span").textContent = x.it.text;
    return true;
  };
  w.apy_changeItemLink = function (menu, i, link) {
    var x = item(menu, i);
    if (!x || x.it.sep) return false;
    x.it.link = String(link || "");
    setLink(x.m, x.it);
    return true;
  };
  /* Shows menu at page position x, y; hidden again after ms when ms > 0. */
  w.apy_popup = function (menu, x, y, ms) {
    var m = menus[menu];
    if (!m) return false;
    css(m.el, { position: "absolute", left: Math.round(x) + "px", top: Math.round(y) + "px",
      display: m.s.horizontal ? "flex" : "block", zIndex: "990" });
    if (m.hide) w.clearTimeout(m.hide);
    if (ms > 0) m.hide = w.setTimeout(function () { m.el.style.display = "none"; hideSubs(m.root); }, ms);
    return true;
  };
})(window);
