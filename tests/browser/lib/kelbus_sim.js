// The field-bus suites' peer: the KelBUS module simulator
// (tests/peers/kelbus_modules.py) on the far end of a socat pty pair whose
// other end is the station's COM1 ("ttyStation" in the station's directory,
// browser_station_runner --serial=COM1:ttyStation). The simulator's log is
// "modules.log" in the same directory.
"use strict";

const fs = require("fs");
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const { assert, skip } = require("./harness");

const MODULES = path.join(__dirname, "..", "..", "peers", "kelbus_modules.py");

function have(program) {
  return spawnSync("sh", ["-c", `command -v ${program}`]).status === 0;
}

// Polls check every 200 ms until it answers true, at most ms.
async function until(p, check, what, ms = 30000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    assert(Date.now() < end, `waited in vain for ${what}`);
    await p.waitForTimeout(200);
  }
}

class KelBusSimulator {
  constructor(dir) {
    this.dir = dir;
    this.log = path.join(dir, "modules.log");
    this.children = [];
  }

  // What the simulator logged so far.
  output() {
    return fs.existsSync(this.log) ? fs.readFileSync(this.log, "utf8") : "";
  }

  // The pty pair, then the simulator with its module arguments; waits for
  // its "READY". Skips the suite without socat.
  async start(p, args) {
    if (!have("socat")) skip("socat is missing");
    const station = path.join(this.dir, "ttyStation");
    const peer = path.join(this.dir, "ttyPeer");
    this.children.push(spawn("socat", [`pty,raw,echo=0,link=${station}`,
                                       `pty,raw,echo=0,link=${peer}`], { stdio: "ignore" }));
    await until(p, () => fs.existsSync(station) && fs.existsSync(peer), "the pty pair");
    this.children.push(spawn("/usr/bin/python3", [MODULES, peer, this.log, ...args],
                             { stdio: "ignore" }));
    await until(p, () => this.output().includes("READY"), "the module simulator");
  }

  stop() {
    for (const child of this.children.reverse()) child.kill("SIGTERM");
    this.children = [];
  }
}

module.exports = { have, until, KelBusSimulator };
