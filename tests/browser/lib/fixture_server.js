// A small HTTP server for the page-script tests: it serves the built-in
// files of data/files under the station's library URLs, fixture pages
// written the way the station writes its pages, and records every POST.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const FILES = path.resolve(__dirname, "../../../data/files");
const VERSION_QUERY = "?_=10.2.3_747964800";

function fileById(id) {
  const name = fs.readdirSync(FILES).find((n) => n.startsWith(`${id}-`));
  return name ? fs.readFileSync(path.join(FILES, name)) : Buffer.alloc(0);
}

const TYPES = {
  js: "application/javascript; charset=utf-8",
  css: "text/css; charset=utf-8",
  gif: "image/gif",
};

// Script files by feature bit, in the order the page end links them.
const FEATURE_FILES = [
  [0, 435733], [9, 509455], [13, 547318], [5, 492168], [6, 523826],
];

// A page as the station's page end assembles it: head with the common
// style sheet, the common script and the feature scripts, the inline
// script of the slots, and the body with its slot events.
function page({ title = "Test", features = 1, slots = {}, body = "", onLoad = "" } = {}) {
  if (features & 32) features |= 64;
  const scripts = [`<script type="text/javascript" src="/WEB/LIB.js-30249${VERSION_QUERY}"></script>`];
  for (const [bit, id] of FEATURE_FILES) {
    if (features & (1 << bit)) scripts.push(`<script type="text/javascript" src="/WEB/LIB.js-${id}"></script>`);
  }
  const all = { 1: onLoad, 4: "WDD1(event);", ...slots };
  const events = { 1: "onLoad", 4: "onDragStart", 7: "OnSubmit" };
  let inline = all[0] || "";
  let bodyEvents = "";
  for (const n of [1, 4, 7]) {
    if (!all[n]) continue;
    inline += `\r\r\nfunction WFnctScript${n}(event){\r\n${all[n]}\r\n}`;
    if (n !== 7) bodyEvents += ` ${events[n]}="WFnctScript${n}(event);"`;
  }
  return [
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
    "<html>", "<head>",
    '<META http-equiv="Content-Type" content="text/html; charset=windows-1252">',
    `<title>${title}</title>`,
    `<link href="/WEB/LIB.css-40698${VERSION_QUERY}" type="text/css" rel="stylesheet">`,
    ...scripts,
    '<script type="text/javascript" >',
    'gWSiteIdent="Fixture";',
    inline,
    "function WAbsMainFrame(){return top;}",
    "</script>", "</head>",
    `<BODY style="font-family:Arial; height:100%; margin: 0; background-color:#C8C8E0;"${bodyEvents}>`,
    body,
    "</body></html>",
  ].join("\r\n");
}

class FixtureServer {
  constructor() {
    this.pages = new Map();
    this.posts = [];
    this.waiters = [];
    this.server = http.createServer((req, res) => this.handle(req, res));
  }
  async start() {
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.base = `http://127.0.0.1:${this.server.address().port}`;
    return this.base;
  }
  stop() {
    return new Promise((resolve) => this.server.close(resolve));
  }
  // A fixture page at /fixture/<name>: a text in the classic pages'
  // 8-bit character set, or the bytes of a UTF-8 page.
  add(name, html) {
    this.pages.set(name, html);
  }
  // The next POST (or one already received and not yet taken).
  nextPost(timeoutMs = 5000) {
    if (this.posts.length) return Promise.resolve(this.posts.shift());
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no POST arrived")), timeoutMs);
      this.waiters.push((p) => {
        clearTimeout(timer);
        resolve(p);
      });
    });
  }
  handle(req, res) {
    const url = new URL(req.url, "http://x");
    if (req.method === "POST") {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => {
        const post = {
          path: url.pathname + url.search,
          type: req.headers["content-type"] || "",
          body: Buffer.concat(chunks).toString("latin1"),
        };
        const w = this.waiters.shift();
        if (w) w(post); else this.posts.push(post);
        res.writeHead(200, { "Content-Type": "text/html; charset=windows-1252" });
        res.end("<html><body>posted</body></html>");
      });
      return;
    }
    const lib = /^\/WEB\/LIB\.(js|css|gif)-(\d+)$/.exec(url.pathname);
    if (lib) {
      const bytes = fileById(Number(lib[2]));
      const headers = { "Content-Type": TYPES[lib[1]] };
      // The station sends the files it carries compressed as they are.
      if (bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b) headers["Content-Encoding"] = "gzip";
      res.writeHead(200, headers);
      res.end(bytes);
      return;
    }
    const fix = /^\/fixture\/([\w-]+)$/.exec(url.pathname);
    if (fix && this.pages.has(fix[1])) {
      const content = this.pages.get(fix[1]);
      if (Buffer.isBuffer(content)) {
        res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        res.end(content);
        return;
      }
      res.writeHead(200, { "Content-Type": "text/html; charset=windows-1252" });
      res.end(Buffer.from(content, "latin1"));
      return;
    }
    if (url.pathname === "/favicon.ico") {
      res.writeHead(204);
      res.end();
      return;
    }
    res.writeHead(404, { "Content-Type": "text/plain" });
    res.end("not found");
  }
}

module.exports = { FixtureServer, page, fileById, FILES };
