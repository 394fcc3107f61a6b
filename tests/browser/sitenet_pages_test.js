// A site-network site's pages in a real browser, in French and in English:
// its parameters (identity, the write-only password, what is collected,
// the preferences), its communication tab and its status. A password typed
// and saved is never shown again. A point of the site: its sprite's display
// kind and its "Simulation" tab. Started by browser_station_runner with a
// site-network site "SITEB" (class 622) and its point "PUMP" (class 650).
"use strict";

const { assert, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const text = async (p) => (await p.locator("body").innerText()).replace(/\u00a0/g, " ");

async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

const captions = {
  fr: ["Eléments collectés", "Transmission du journal du site", "Préférences", "Mot de passe",
       "Synchroniser automatiquement l'heure du site", "Version"],
  en: ["Elements collected", "Transmission of the site event log", "Preferences", "Password",
       "Automatically Synchronize Site Time", "Release"],
};
const communication = {
  fr: ["Connexion locale", "Connexion VIDUZ", "Site multiplexé"],
  en: ["Local Connexion", "VIDUZ Connexion", "Multiplexed Site"],
};

const tests = [
  ["the parameters in French, with a password typed and saved", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.site = `${BASE}${s.prefix}/brix/RESS/SITEB`;
    await p.goto(`${s.site}-13`);
    const body = await text(p);
    for (const c of captions.fr) assert(body.includes(c), `"${c}" in ${body}`);
    const psw = p.locator('input[type="password"]');
    assert((await psw.count()) === 1, "one password field");
    assert((await psw.inputValue()) === "", "the password field starts empty");
    await psw.fill("Secret-B7");
    await Promise.all([p.waitForNavigation(), psw.press("Enter")]);
    const html = await p.content();
    assert(!html.includes("Secret-B7"), "the password is never shown again");
    assert((await p.locator('input[type="password"]').inputValue()) === "", "empty again");
    await shot(p, "sitenet_parameters_fr.png");
  }],

  ["the communication tab and the status in French", async (s) => {
    const p = s.page;
    await p.goto(`${s.site}-38`);
    const body = await text(p);
    for (const c of communication.fr) assert(body.includes(c), `"${c}" in ${body}`);
    await shot(p, "sitenet_communication_fr.png");
    await p.goto(`${s.site}-10`);
    assert((await text(p)).includes("Etat"), "the status section");
    await shot(p, "sitenet_status_fr.png");
  }],

  ["a point's sprite shows what its display kind chooses", async (s) => {
    const p = s.page;
    s.point = `${s.site}/PUMP`;
    await p.goto(`${s.point}-13`);
    const body = await text(p);
    assert(body.includes("Type d'affichage"), `the display kind heading in ${body}`);
    const kind = p.locator('select[name$=".VNKind"]');
    assert((await kind.count()) === 1, "the Sprite select");
    const options = await kind.locator("option").allInnerTexts();
    assert(JSON.stringify(options) === JSON.stringify(["Numérique", "Analogique", "Texte"]),
           `the three kinds: ${options}`);
    await kind.selectOption("100");
    await Promise.all([p.waitForNavigation(), kind.evaluate((e) => e.form.requestSubmit())]);
    assert((await p.locator('select[name$=".VNKind"]').inputValue()) === "100", "analog kept");
    await shot(p, "sitenet_point_parameters_fr.png");
  }],

  ["the Simulation tab forces the point's reported values", async (s) => {
    const p = s.page;
    await p.goto(`${s.point}-13`);
    assert((await text(p)).includes("Simulation"), "the administrator's Simulation tab");
    await p.goto(`${s.point}-38`);
    const body = await text(p);
    assert(body.includes("Forçage des valeurs de sortie"), `the forcing heading in ${body}`);
    const output = p.locator('input[name$=".Output"]');
    const code = p.locator('input[name$=".VNCode"]');
    assert((await output.count()) === 1 && (await code.count()) === 1, "Output and VNCode fields");
    await output.fill("42");
    await code.fill("+");
    await Promise.all([p.waitForNavigation(), code.press("Enter")]);
    assert((await p.locator('input[name$=".Output"]').inputValue()) === "42", "Output forced");
    assert((await p.locator('input[name$=".VNCode"]').inputValue()) === "+", "VNCode forced");
    await shot(p, "sitenet_point_simulation_fr.png");
    await p.goto(`${s.point}-4`);
    assert((await text(p)).includes("42"), "the analog sprite shows the forced Output");
    await shot(p, "sitenet_point_sprite_fr.png");
  }],

  ["the same pages in English", async (s) => {
    const p = s.page;
    await setLanguage(s, 1);
    await p.goto(`${s.site}-13`);
    let body = await text(p);
    for (const c of captions.en) assert(body.includes(c), `"${c}" in ${body}`);
    assert(!(await p.content()).includes("Secret-B7"), "no password in English either");
    await shot(p, "sitenet_parameters_en.png");
    await p.goto(`${s.site}-38`);
    body = await text(p);
    for (const c of communication.en) assert(body.includes(c), `"${c}" in ${body}`);
    await shot(p, "sitenet_communication_en.png");
    await p.goto(`${s.point}-38`);
    assert((await text(p)).includes("Forcing the output values"), "the forcing heading in English");
    await shot(p, "sitenet_point_simulation_en.png");
    await setLanguage(s, 0);
  }],
];

run("site-network site pages", () => stationPage(PORT), tests, closeBrowser);
