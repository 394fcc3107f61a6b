// One headless Chromium for every browser suite of a ctest run: starting a
// browser costs seconds of processor, a context in a running one almost
// nothing. ctest starts it as a fixture before the suites and stops it after
// them; each suite connects (harness.launch) and works in contexts of its
// own, which the connection closes when the suite ends.
//
//   node browser_server.js start DIR   starts the browser, leaves it running
//                                      and writes its address to DIR/endpoint
//   node browser_server.js stop DIR    ends it
//
// With no Chromium or no Playwright, start writes nothing and succeeds: each
// suite then says for itself why it is skipped.
"use strict";

const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");

// A browser left behind by a run that never reached its stop ends by itself.
const MAX_LIFE_MS = 3 * 60 * 60 * 1000;

const harness = require("./harness");

const { readEndpoint } = harness;

function endpointFile(dir) {
  return path.join(dir, "endpoint");
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return false;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function stop(dir) {
  const ep = readEndpoint(dir);
  fs.rmSync(endpointFile(dir), { force: true });
  if (!ep || !alive(ep.pid)) return;
  process.kill(ep.pid, "SIGTERM");
  for (let i = 0; i < 100 && alive(ep.pid); i++) await sleep(100);
  if (alive(ep.pid)) process.kill(ep.pid, "SIGKILL");
}

async function start(dir) {
  await stop(dir);
  fs.mkdirSync(dir, { recursive: true });
  const log = fs.openSync(path.join(dir, "server.log"), "w");
  const child = spawn(process.execPath, [__filename, "serve", dir], {
    detached: true,
    stdio: ["ignore", log, log],
  });
  child.unref();
  const end = Date.now() + 90000;
  while (Date.now() < end) {
    if (readEndpoint(dir)) return 0;
    if (child.exitCode !== null) break;
    await sleep(100);
  }
  // The suites launch browsers of their own: slower, never wrong.
  console.log(`no shared browser (see ${path.join(dir, "server.log")}); each suite starts its own`);
  return 0;
}

async function serve(dir) {
  let server;
  try {
    server = await harness.launchServer();
  } catch (e) {
    console.log(e instanceof harness.Skip ? `skipped: ${e.message}` : String(e.stack || e));
    return 0;
  }
  const done = async () => {
    fs.rmSync(endpointFile(dir), { force: true });
    await server.close().catch(() => {});
    process.exit(0);
  };
  process.on("SIGTERM", done);
  process.on("SIGINT", done);
  setTimeout(done, MAX_LIFE_MS).unref();
  server.process().on("exit", () => {
    fs.rmSync(endpointFile(dir), { force: true });
    process.exit(1);
  });
  const tmp = `${endpointFile(dir)}.tmp`;
  fs.writeFileSync(tmp, JSON.stringify({ pid: process.pid, ws: server.wsEndpoint() }));
  fs.renameSync(tmp, endpointFile(dir));
  console.log(`serving ${server.wsEndpoint()}`);
  return new Promise(() => {});
}

async function main() {
  const [verb, dir] = process.argv.slice(2);
  if (!dir) throw new Error("usage: browser_server.js start|stop|serve DIR");
  if (verb === "start") return start(dir);
  if (verb === "stop") return stop(dir).then(() => 0);
  if (verb === "serve") return serve(dir);
  throw new Error(`unknown verb ${verb}`);
}

if (require.main === module) {
  main().then(
    (code) => {
      if (code !== undefined) process.exitCode = code;
    },
    (e) => {
      console.error(e);
      process.exit(1);
    },
  );
}
