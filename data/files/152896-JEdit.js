/* Design layer: drags actor divs (C_0002n); Ctrl-drag sizes, Shift keeps
one axis; C_0001n gets "top.left.height.width" for the layer's form. */
(function (w) {
"use strict";
var D = w.document;
w.gX = w.gY = 0; w.gXMove = w.gYMove = false;
w.gItemCD = w.gItemCH = w.gItemC = null;
function n(v) { return parseInt(v, 10); }
w.DMD = function (e) {
var t = e.target;
while (t && !(t.id && t.id.indexOf("C_0002") === 0)) t = t.parentNode;
if (!t) return;
var i = t.id.substr(6, 4);
w.gX = e.clientX; w.gY = e.clientY; w.gXMove = w.gYMove = false;
w.gItemCD = t;
w.gItemCH = D.getElementById("C_0001" + i);
w.gItemC = D.getElementById("C_0003" + i);
e.preventDefault();
};
w.DMM = function (e) {
var d = w.gItemCD;
if (!d) return;
var x = e.clientX - w.gX, y = e.clientY - w.gY;
w.gX = e.clientX; w.gY = e.clientY;
if (e.shiftKey) {
if (!w.gXMove && !w.gYMove) { if (x) w.gXMove = true; else w.gYMove = true; }
if (!w.gXMove) x = 0;
if (!w.gYMove) y = 0;
}
var s = d.style, l = n(s.left) || 0, t = n(s.top) || 0, wd = n(s.width), h = n(s.height);
if (e.ctrlKey) {
if (!isNaN(wd)) s.width = (wd = Math.max(2, wd + x)) + "px";
if (!isNaN(h)) s.height = (h = Math.max(2, h + y)) + "px";
} else {
s.left = (l += x) + "px";
s.top = (t += y) + "px";
}
if (w.gItemCH) w.gItemCH.value = t + "." + l + "." + (h || 0) + "." + (wd || 0);
var c = w.gItemC;
if (c && !isNaN(wd)) { c.style.width = wd + "px"; c.style.height = h + "px"; }
e.preventDefault();
};
w.DMU = function () { w.gItemCD = null; };
D.addEventListener("mousedown", w.DMD);
D.addEventListener("mousemove", w.DMM);
D.addEventListener("mouseup", w.DMU);
})(window);
