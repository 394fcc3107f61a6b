// What the tests of serial lines share: a socat pty pair in the station's
// directory (ttyStation for the station, ttyPeer for the peer) and a peer
// script on its far end that says "ready", both stopped at the end; a
// bounded wait; a form posted by Enter.
"use strict";

const fs = require("fs");
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const { assert, skip } = require("./harness");

const children = [];

function have(program) {
  return spawnSync("sh", ["-c", `command -v ${program}`]).status === 0;
}

// Waits (bounded) until check() holds.
async function until(p, check, what, ms = 30000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    assert(Date.now() < end, `waited in vain for ${what}`);
    await p.waitForTimeout(200);
  }
}

// The pair, then "/usr/bin/python3 script peer args..." on its far end;
// skipped when socat or a Python module the script needs is missing.
async function startSerialPeer(p, dir, script, args, modules) {
  if (!have("socat")) skip("socat is missing");
  if (spawnSync("/usr/bin/python3", ["-c", `import ${modules}`]).status !== 0)
    skip(`a Python module of ${modules} is missing`);
  const station = path.join(dir, "ttyStation");
  const peer = path.join(dir, "ttyPeer");
  children.push(spawn("socat", [`pty,raw,echo=0,link=${station}`, `pty,raw,echo=0,link=${peer}`],
                      { stdio: "ignore" }));
  await until(p, () => fs.existsSync(station) && fs.existsSync(peer), "the pty pair");
  const child = spawn("/usr/bin/python3", [script, peer, ...args], { stdio: ["ignore", "pipe", "inherit"] });
  children.push(child);
  let said = "";
  child.stdout.on("data", (d) => { said += d; });
  await until(p, () => said.includes("ready"), `${path.basename(script)} ready`);
}

function stopSerialPeers() {
  for (const child of children.reverse()) child.kill("SIGTERM");
  children.length = 0;
}

// Posts the frame's form by Enter in one of its inputs.
async function submitBy(f, selector) {
  await Promise.all([f.waitForNavigation(), f.locator(selector).first().press("Enter")]);
}

module.exports = { have, until, startSerialPeer, stopSerialPeers, submitBy };
