// The journal page in a real browser: the administrator brings a digital
// point into the resources (the explorer's import of journal_door.VZ4, a
// point "Door"), sets on its configuration page the journal mode that
// records its changes (witness section) and forces it on and off (status
// section), and the journal lists the two events; the filter of
// unacknowledged events keeps both until one is acknowledged from the list,
// which then shows under the filter of acknowledged events only; the grid's
// header then acknowledges the rest. Started by browser_station_runner
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const path = require("path");
const { assert, run, logIn, stationPage, closeBrowser } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const RESS = "/brix/RESS";
const JRNL = "/brix/JRNL";
const DOOR = path.join(__dirname, "journal_door.VZ4");

// Posts the page's first form with the fields set.
async function submitFields(p, fields) {
  await Promise.all([
    p.waitForNavigation(),
    p.evaluate((pairs) => {
      const f = document.forms[0];
      for (const [n, v] of pairs) {
        const i = f.querySelector(`input[type=text][name="${n}"], select[name="${n}"]`);
        if (i) i.value = v;
      }
      f.submit();
    }, Object.entries(fields)),
  ]);
}

// The rows of the journal grid (the date cell is titled with the event's
// number): id, acknowledged (no acknowledge picture left), text.
async function journalRows(p) {
  return p.locator('td[title*=" #"]').evaluateAll((cells) =>
    cells.map((c) => {
      const r = c.closest("tr");
      return {
        id: (/#(\d+)$/.exec(c.title) || [])[1],
        ack: !r.querySelector('img[src$="-72011"]'),
        text: r.innerText,
      };
    }));
}

// The acknowledge link of the row of an event.
function acknowledgeLink(p, id) {
  return p.locator(`td[title$=" #${id}"]`).locator("xpath=..").locator('a[onclick*="EvAcq="]');
}

// Reloads the list until it shows n events (the point journals on its next
// cycle); each step is one page load.
async function waitForEvents(p, url, n) {
  for (let i = 0; i < 200; i++) {
    await p.goto(url);
    const rows = await journalRows(p);
    if (rows.length >= n) return rows;
  }
  throw new Error(`the journal never listed ${n} events`);
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the explorer brings the point Door into the resources", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${RESS}?Explore`);
    await p.setInputFiles("input[name=Import]", DOOR);
    await Promise.all([
      p.waitForNavigation(),
      p.locator('form[name=upform] tr[onclick*="BP_1"]').click(),
    ]);
    // The point's configuration page: its forcing is on the status section.
    const door = await p.request.get(`${BASE}${s.prefix}${RESS}/Door-10`);
    assert(door.status() === 200, `Door page status ${door.status()}`);
    assert((await door.text()).includes(":brix.RESS.Door.Manual"), "the point has its page");
  }],

  ["forcing the point on and off journals two events", async (s) => {
    const p = s.page;
    const list = `${BASE}${s.prefix}${JRNL}`;
    await p.goto(list);
    const before = (await journalRows(p)).length;
    // Journal mode 3 (appearances and disappearances), on the witness section.
    await p.goto(`${BASE}${s.prefix}${RESS}/Door-5`);
    await submitFields(p, { ":brix.RESS.Door.Jrnl": "3" });
    for (const [manual, count] of [["1", before + 1], ["2", before + 2]]) {
      await p.goto(`${BASE}${s.prefix}${RESS}/Door-10`);
      await submitFields(p, { ":brix.RESS.Door.Manual": manual });
      await waitForEvents(p, list, count);
    }
    const rows = await journalRows(p);
    assert(rows.every((r) => /Door/.test(r.text)), `rows: ${JSON.stringify(rows)}`);
    assert(rows.every((r) => !r.ack), "nothing acknowledged yet");
    const title = await p.title();
    assert(title.length > 0, "the page has a title");
  }],

  ["the unacknowledged filter keeps both until one is acknowledged", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlAckN=1`);
    const open = await journalRows(p);
    assert(open.length === 2, `unacknowledged: ${open.length}`);
    const first = open[0].id;
    // The link posts the request with the session's token.
    const [answer] = await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST" && /EvAcq=/.test(r.url())),
      acknowledgeLink(p, first).click(),
    ]);
    assert(answer.status() === 200, `acknowledge status ${answer.status()}`);
    await p.waitForLoadState();
    // The list keeps the session's filter: the acknowledged event is gone.
    const left = await journalRows(p);
    assert(left.length === 1 && left[0].id !== first, `left: ${JSON.stringify(left)}`);
    // A plain reload of the list keeps it too.
    await p.goto(`${BASE}${s.prefix}${JRNL}`);
    assert((await journalRows(p)).length === 1, "the filter stays with the session");
    s.acknowledged = first;
  }],

  ["the acknowledged filter shows it acknowledged", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlAckN=2`);
    const done = await journalRows(p);
    assert(done.length === 1 && done[0].id === s.acknowledged, `acknowledged: ${JSON.stringify(done)}`);
    // (Who acknowledged shows in the acknowledgement column, which the
    // journal's default column choice leaves out.)
    assert(done[0].ack, `acknowledged: ${done[0].text}`);
    // Clearing the filters lists both again.
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlClear=1`);
    assert((await journalRows(p)).length === 2, "both events after clearing the filter");
  }],

  ["an acknowledge asked by a plain link changes nothing", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlAckN=1`);
    const [open] = await journalRows(p);
    await p.goto(`${BASE}${s.prefix}${JRNL}?EvAcq=${open.id}`);
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlAckN=1`);
    const still = await journalRows(p);
    assert(still.length === 1 && still[0].id === open.id, "still unacknowledged");
  }],

  ["the header acknowledges every listed event, after its question", async (s) => {
    const p = s.page;
    // A plain link asking for it changes nothing.
    await p.goto(`${BASE}${s.prefix}${JRNL}?EvAcqAll=1`);
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlAckN=1`);
    assert((await journalRows(p)).length === 1, "a GET acknowledged");
    const button = p.locator('img[src$="-72133"]');
    assert((await button.count()) === 1, "the header's acknowledge-all button");
    // Declining the question keeps everything.
    p.once("dialog", (d) => d.dismiss());
    await button.click();
    assert((await journalRows(p)).length === 1, "declined, yet acknowledged");
    let question = "";
    p.once("dialog", (d) => {
      question = d.message();
      d.accept();
    });
    const [answer] = await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST" && /EvAcqAll=1/.test(r.url())),
      button.click(),
    ]);
    assert(answer.status() === 200, `acknowledge-all status ${answer.status()}`);
    assert(question.length > 0, "a question before acknowledging");
    await p.waitForLoadState();
    // The answer lists what was acknowledged; after it nothing awaits
    // acknowledgement, and both events show acknowledged.
    const done = await journalRows(p);
    assert(done.length === 1 && done[0].ack, `answer: ${JSON.stringify(done)}`);
    await p.goto(`${BASE}${s.prefix}${JRNL}`);
    assert((await journalRows(p)).length === 0, "still awaiting acknowledgement");
    await p.goto(`${BASE}${s.prefix}${JRNL}-4?JrnlClear=1`);
    const rows = await journalRows(p);
    assert(rows.length === 2 && rows.every((r) => r.ack), `rows: ${JSON.stringify(rows)}`);
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("journal", setup, tests, teardown);
