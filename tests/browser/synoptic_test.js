// A synoptic page in a real browser: the Synoptic entry of the menu opens
// the first page; its node-bound actor shows a number and follows a change
// posted to the station within the refresh period (1 s); a value typed into
// an input actor reaches its variable, which the page's text actor shows,
// and the other inputs, untouched, write nothing back; a drop-down posts its
// choice as soon as it is chosen; a signal toggles its variable; the agenda
// button opens the agendas of its folder in a new window; a viewer below the
// variables' edit level is offered no input to type into and changes nothing.
// Started by browser_station_runner --synoptic (BRIXY_HTTP_PORT). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameAt, shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// The frame of the page's view layer (argument 5), once loaded.
async function viewLayer(p, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    // Argument 7 (an actor's command) is answered with the view layer too.
    const f = p.frames().find((x) => /\/brix\/SYN\/SYN_1-[57]/.test(x.url()));
    if (f) {
      await f.waitForLoadState("load");
      return f;
    }
    assert(Date.now() < end, `no view layer among ${p.frames().map((x) => x.url())}`);
    await p.waitForTimeout(100);
  }
}

async function actorText(layer, id) {
  return layer.evaluate((i) => {
    const e = document.getElementById(i);
    return e ? e.textContent.replace(/\u00a0/g, " ").trim() : null;
  }, id);
}

// Waits (bounded) until the actor's text is the one wanted.
async function waitText(layer, id, want) {
  await layer.waitForFunction(
    ([i, w]) => {
      const e = document.getElementById(i);
      return e && e.textContent.replace(/\u00a0/g, " ").trim() === w;
    },
    [id, want], { timeout: 10000 });
}

const tests = [
  ["the Synoptic entry of the menu opens the first page", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    let bar = await frameAt(p, "WTopMenu", /GUI/);
    let entry = null;
    for (const id of [256, 512, 768, 1024]) {
      const menu = bar.locator(`td[onclick*='Menu-${id}']`);
      if (await menu.count()) {
        await Promise.all([bar.waitForNavigation(), menu.first().click()]);
        bar = await frameAt(p, "WTopMenu", new RegExp(`Menu-${id}`));
      }
      const found = bar.locator("td[id] span", { hasText: /^Synoptique$|^Synoptic$/ });
      if (await found.count()) {
        entry = found.first();
        break;
      }
    }
    assert(entry, "a Synoptic entry in the menus");
    await entry.click();
    s.layer = await viewLayer(p);
    assertEqual(await actorText(s.layer, "C_00030001"), "Start", "the text actor");
    assertEqual(await actorText(s.layer, "C_00020003"), "5", "the node-bound actor");
    await shot(p, "synoptic_view.png");
  }],

  ["a posted change of the number shows within the refresh period", async (s) => {
    const layer = s.layer;
    const token = await layer.evaluate(() => document.querySelector("input[name=VTOK]").value);
    const status = await layer.evaluate(async ([url, tok]) => {
      const r = await fetch(url, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: `:brix.PUB.Level=77&VTOK=${tok}`,
      });
      return r.status;
    }, [`${s.prefix}/brix/SYN/SYN_1-5`, token]);
    assertEqual(status, 200, "the post");
    await waitText(layer, "C_00020003", "77");
    await shot(s.page, "synoptic_refreshed.png");
  }],

  ["a value typed into an input reaches its variable", async (s) => {
    const p = s.page;
    const layer = s.layer;
    const input = layer.locator("#C_00030002");
    await input.fill("Pump on");
    await Promise.all([layer.waitForNavigation(), input.press("Enter")]);
    s.layer = await viewLayer(p);
    await waitText(s.layer, "C_00030001", "Pump on");
    // The untouched number input did not write back the 5 it showed.
    assertEqual(await actorText(s.layer, "C_00020003"), "77", "the number kept");
    // The number through its own input, then shown by the node-bound actor.
    const number = s.layer.locator("#C_00030004");
    await number.fill("123");
    await Promise.all([s.layer.waitForNavigation(), number.press("Enter")]);
    s.layer = await viewLayer(p);
    await waitText(s.layer, "C_00020003", "123");
    await shot(p, "synoptic_typed.png");
  }],

  ["a drop-down posts its choice as soon as it is chosen", async (s) => {
    const p = s.page;
    assertEqual(await s.layer.locator("select#C_00030005").inputValue(), "0", "the stored choice");
    // Another operator's choice, then a post of this layer's input: the list,
    // untouched here, does not write back the choice it showed.
    const token = await s.layer.evaluate(() => document.querySelector("input[name=VTOK]").value);
    const status = await s.layer.evaluate(async ([url, tok]) => {
      const r = await fetch(url, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: `:brix.SYN.SYN_1.L1.Value=2&VTOK=${tok}`,
      });
      return r.status;
    }, [`${s.prefix}/brix/SYN/SYN_1-5`, token]);
    assertEqual(status, 200, "the other operator's post");
    const input = s.layer.locator("#C_00030002");
    await input.fill("Pump off");
    await Promise.all([s.layer.waitForNavigation(), input.press("Enter")]);
    s.layer = await viewLayer(p);
    await waitText(s.layer, "C_00030001", "Pump off");
    assertEqual(await s.layer.locator("select#C_00030005").inputValue(), "2", "the other's choice kept");
    const list = s.layer.locator("select#C_00030005");
    await Promise.all([s.layer.waitForNavigation(), list.selectOption("1")]);
    s.layer = await viewLayer(p);
    assertEqual(await s.layer.locator("select#C_00030005").inputValue(), "1", "the new choice");
    // The station kept it: a fresh view shows it chosen.
    await s.layer.goto(s.layer.url());
    s.layer = await viewLayer(p);
    assertEqual(await s.layer.locator("select#C_00030005").inputValue(), "1", "after a reload");
    assertEqual(await actorText(s.layer, "C_00030001"), "Pump off", "the text untouched");
    await shot(p, "synoptic_dropdown.png");
  }],

  ["the signal toggles its variable, and the station keeps it", async (s) => {
    const p = s.page;
    const src = () => s.layer.evaluate(() => document.getElementById("C_00030006").getAttribute("src"));
    assert(/VIL0308$/.test(await src()), `the signal off: ${await src()}`);
    await Promise.all([s.layer.waitForNavigation(), s.layer.locator("#C_00030006").click()]);
    s.layer = await viewLayer(p);
    assert(/VIL0307$/.test(await src()), `the signal on: ${await src()}`);
    await s.layer.goto(s.layer.url().replace(/-7\?.*$/, "-5"));
    s.layer = await viewLayer(p);
    assert(/VIL0307$/.test(await src()), `still on after a reload: ${await src()}`);
    await shot(p, "synoptic_signal.png");
  }],

  ["the agenda button opens the folder's agendas in a new window", async (s) => {
    const p = s.page;
    // The agenda application comes from an outside host: its page is
    // answered here.
    await s.context.route(/\/brix\/RIA\/Agenda/, (route) =>
      route.fulfill({ status: 200, contentType: "text/html", body: "<html><body>agenda</body></html>" }));
    const button = s.layer.locator("button#C_00030007");
    assertEqual((await button.textContent()).trim(), "Agenda", "the button's text");
    const [popup] = await Promise.all([
      s.context.waitForEvent("page"),
      button.click(),
    ]);
    await popup.waitForLoadState("load");
    assert(/\/brix\/RIA\/Agenda\?resourceFilter=\d+$/.test(popup.url()), `the agenda: ${popup.url()}`);
    await popup.close();
    s.layer = await viewLayer(p);
  }],

  ["a viewer below the variables' edit level writes nothing", async (s) => {
    const q = await s.context.newPage();
    const prefix = await logIn(q, BASE, "Oper", "oper2");
    await q.goto(`${BASE}${prefix}/brix/SYN/SYN_1-5`);
    assertEqual(await actorText(q.mainFrame(), "C_00030001"), "Pump off", "the viewer sees the text");
    // The inputs are not offered to the viewer: read-only, with the reason
    // as their hint, and a key typed in them changes nothing.
    for (const id of ["#C_00030002", "#C_00030004"]) {
      const input = q.locator(id);
      assertEqual(await input.evaluate((e) => e.readOnly), true, `${id} read-only`);
      assertEqual(await input.getAttribute("title"),
                  "Vous n'avez pas le droit de modifier cette valeur", `${id}'s hint`);
    }
    await q.locator("#C_00030002").click();
    await q.keyboard.type("Hacked");
    assertEqual(await q.locator("#C_00030002").inputValue(), "Pump off", "nothing typed");
    // A tokened post of the text, and a click on the signal.
    const token = await q.evaluate(() => document.querySelector("input[name=VTOK]").value);
    const status = await q.evaluate(async ([url, tok]) => {
      const r = await fetch(url, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body: `:brix.PUB.Label=Hacked&C_00030002=Hacked&VTOK=${tok}`,
      });
      return r.status;
    }, [`${prefix}/brix/SYN/SYN_1-5`, token]);
    assertEqual(status, 200, "the viewer's post answered");
    await Promise.all([q.waitForNavigation(), q.locator("#C_00030006").click()]);
    await shot(q, "synoptic_viewer.png");
    await q.close();
    // The editor's view still shows the text and the signal on.
    await s.layer.goto(s.layer.url());
    s.layer = await viewLayer(s.page);
    assertEqual(await actorText(s.layer, "C_00030001"), "Pump off", "the text unchanged");
    const src = await s.layer.evaluate(() => document.getElementById("C_00030006").getAttribute("src"));
    assert(/VIL0307$/.test(src), `the signal unchanged: ${src}`);
  }],
];

run("synoptic", () => stationPage(PORT), tests, closeBrowser);
