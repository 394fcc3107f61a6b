/* Synoptic view layer: animates the actors' state effects (data-wflash),
   asks the station for the hidden refresh page every gWVDynTime ticks
   (250 ms each) and shows an actor's help pop-up while Shift is held. */
var gFlashCpt = 0, gWVDynURL = "", gWVDynTime = 0, gWVDynCpt = 0, gWVDynPh = 0, gWVDynTL = 30;
var gWVHelpMenu = -1;

/* The refresh page has updated the layer. */
function WVDOk() { gWVDynCpt = 0; gWVDynPh = 0; }

function WVFlashSetup(e, f) {
  var s = e.style;
  e.setAttribute("data-wflashrun", f);
  s.visibility = "visible";
  s.filter = "";
  s.opacity = "";
  if (f === "F6" || f === "F7" || f === "F8") {
    s.borderStyle = "solid"; s.borderWidth = "2px";
  } else {
    s.borderStyle = "none";
  }
}

function WVFlash(e, f, p) {
  var s = e.style, ie = window.VUMO && VUMO.H && VUMO.H.isIE;
  s.transition = "all 0.125s ease-in-out";
  switch (f) {
    case "F1": s.visibility = p < 2 ? "visible" : "hidden"; break;
    case "F2": s.visibility = p === 0 ? "hidden" : "visible"; break;
    case "F3": s.visibility = p % 2 ? "visible" : "hidden"; break;
    case "F4": s.opacity = ["1", "0.8", "0.6", "0.3"][p]; break;
    case "F5":
      if (ie) {
        s.transition = "all 0.25s ease-in-out";
        if (p === 0) s.opacity = "1"; else if (p === 3) s.opacity = "0.3";
      } else if (p === 0) {
        s.filter = "";
      } else if (p === 1) {
        s.filter = "invert(100%)";
      }
      break;
    case "F6": s.borderStyle = ["dotted", "dashed", "solid", "dashed"][p]; break;
    case "F7": s.borderStyle = p % 2 ? "ridge" : "solid"; break;
    case "F8": s.borderColor = p < 2 ? "white" : "red"; break;
  }
}

function WVRefresh() {
  var d;
  if (gWVDynTime <= 0) return;
  if (gWVDynPh === 0) {
    if (++gWVDynCpt < gWVDynTime) return;
    gWVDynCpt = 0;
    d = document.getElementById("WVDyn");
    if (!d) return;
    gWVDynPh = 1;
    d.innerHTML = "";
    var f = document.createElement("iframe");
    f.style.display = "none";
    f.src = gWVDynURL;
    d.appendChild(f);
  } else if (++gWVDynCpt >= 4 * gWVDynTL) {
    /* No answer: the whole layer is loaded again. */
    gWVDynPh = 0;
    gWVDynCpt = 0;
    self.location.reload();
  }
}

function DFLR() {
  var all = document.querySelectorAll("[data-wflash]"), i, e, f;
  gFlashCpt = (gFlashCpt + 1) % 4;
  for (i = 0; i < all.length; i++) {
    e = all[i];
    f = e.getAttribute("data-wflash");
    if (!f) continue;
    if (e.getAttribute("data-wflashrun") !== f) WVFlashSetup(e, f);
    WVFlash(e, f, gFlashCpt);
  }
  WVRefresh();
}

/* A post carries only the fields the operator changed: the others would
   undo changes made since. */
function WVSame(e) {
  if (e.tagName !== "SELECT") return e.value === e.defaultValue;
  var o = e.options, k = o.length;
  while (k-- > 1 && !o[k].defaultSelected);
  return e.selectedIndex === Math.max(k, 0);
}
function WVPrune(f) {
  var all = f && f.querySelectorAll ? f.querySelectorAll("[id^=C_0003]") : [];
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if (!/^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName) || /^(checkbox|radio|hidden)$/.test(e.type)) continue;
    if (WVSame(e)) e.disabled = true;
  }
}
document.addEventListener("submit", function (ev) { WVPrune(ev.target); }, true);
(function (submit) {
  HTMLFormElement.prototype.submit = function () { WVPrune(this); return submit.call(this); };
})(HTMLFormElement.prototype.submit);

/* The help pop-up of an actor, while Shift is held. */
function WHelp(text, link, ev) {
  var e = ev || window.event;
  if (!e || !e.shiftKey || gWVHelpMenu < 0 || !window.apy_popup) return true;
  apy_changeItemText(gWVHelpMenu, 0, text || "A Propos...");
  apy_changeItemLink(gWVHelpMenu, 0, link || "");
  apy_popup(gWVHelpMenu, e.pageX, e.pageY, 3000);
  return true;
}

(function () {
  if (window.apy_init) {
    var keep = window.popupMode;
    window.menuItems = [["A Propos...", "", "", "", "", "_self"]];
    window.menuBackColor = "#dd80dd";
    window.popupMode = 1;
    apy_init();
    gWVHelpMenu = iMenu - 1;
    window.popupMode = keep;
    window.menuItems = undefined;
  }
  setInterval(DFLR, 250);
})();
