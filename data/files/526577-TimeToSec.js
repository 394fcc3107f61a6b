/* Seconds converter: a small panel beside an icon in which days, hours,
   minutes and seconds are entered; their total in seconds goes into the
   input the page hands over (an element, or its id). */
(function (w) {
  "use strict";
  var D = w.document, panel = null;
  var UNITS = [86400, 3600, 60, 1];

  function close() {
    if (panel && panel.parentNode) panel.parentNode.removeChild(panel);
    panel = null;
  }
  w.WFctTimeToSecClose = close;

  /* The parts of a number of seconds: days, hours, minutes, seconds. */
  function split(total) {
    var rest = Math.max(0, Math.floor(Number(total) || 0));
    return UNITS.map(function (u) {
      var n = Math.floor(rest / u);
      rest -= n * u;
      return n;
    });
  }

  w.WFctTimeToSec = function (ev, icon, input, closeUrl, title, d, h, min, s) {
    if (ev && ev.stopPropagation) ev.stopPropagation();
    close();
    if (typeof input === "string") input = D.getElementById(input);
    if (!input) return false;
    var r = icon && icon.getBoundingClientRect ? icon.getBoundingClientRect() : { right: 0, top: 0 };
    panel = D.createElement("div");
    panel.className = "WTimeToSec";
    panel.setAttribute("style", "position:absolute;z-index:900;background:#F0F0F0;" +
      "border:1px solid #8D8DB1;padding:4px;font:12px Arial;white-space:nowrap;left:" +
      Math.round(r.right + w.pageXOffset + 4) + "px;top:" + Math.round(r.top + w.pageYOffset) + "px;");
    var head = D.createElement("div");
    head.setAttribute("style", "font-weight:bold;margin-bottom:4px;");
    var caption = D.createElement("span");
    caption.textContent = title || "";
    head.appendChild(caption);
    if (closeUrl) {
      var x = D.createElement("img");
      x.src = closeUrl;
      x.setAttribute("style", "cursor:pointer;float:right;margin-left:8px;");
      x.addEventListener("click", close);
      head.appendChild(x);
    }
    panel.appendChild(head);
    var parts = split(input.value), fields = [];
    [d, h, min, s].forEach(function (unit, i) {
      var f = D.createElement("input");
      f.type = "text";
      f.size = 3;
      f.value = String(parts[i]);
      f.className = "WTimeToSec" + i;
      fields.push(f);
      panel.appendChild(f);
      panel.appendChild(D.createTextNode(" " + (unit || "") + " "));
    });
    var ok = D.createElement("input");
    ok.type = "button";
    ok.value = "OK";
    ok.className = "WTimeToSecOk";
    ok.addEventListener("click", function () {
      var total = 0;
      fields.forEach(function (f, i) {
        var n = parseInt(String(f.value).replace(/\s/g, ""), 10);
        if (isFinite(n) && n > 0) total += n * UNITS[i];
      });
      input.value = String(total);
      close();
      input.dispatchEvent(new Event("change", { bubbles: true }));
    });
    panel.appendChild(ok);
    panel.addEventListener("keydown", function (e) {
      if (e.key === "Enter") { e.preventDefault(); ok.click(); }
      if (e.key === "Escape") close();
    });
    D.body.appendChild(panel);
    fields[0].focus();
    return false;
  };
})(window);
