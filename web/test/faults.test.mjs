// The viewer's server under clients that are slow, idle, greedy or
// misdirected, and under a database it cannot read: each row a fault,
// with a bound on what a probe request may wait for, and a figures line
// per fault (what was thrown at it, what it held). Everything goes to
// 127.0.0.1 only, bounded in count and time. SQLite (serve_make_field).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import net from "node:net";
import { startViewer, rawRequest } from "./field.mjs";

let viewer;
before(async () => (viewer = await startViewer()));
after(async () => viewer && (await viewer.stop()));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const figures = (fault, load, held) => console.log(`figures | viewer, ${fault} | ${load} | ${held}`);

// Resident memory of a process, in MB.
const rssMb = (pid) => Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]) / 1024;

// A connection that sends its request head one byte per interval, until
// closed; resolves closed() when the server closes it.
function slowClient(url, everyMs, from = "127.0.0.1") {
  const { port } = new URL(url);
  const socket = net.connect({ port: Number(port), host: "127.0.0.1", localAddress: from });
  const head = "GET /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + "a".repeat(4096);
  let at = 0;
  const timer = setInterval(() => socket.writable && socket.write(head[at++ % head.length]), everyMs);
  socket.on("error", () => {});
  const closed = new Promise((r) => socket.on("close", r));
  return { closed, end: () => { clearInterval(timer); socket.destroy(); } };
}

// A keep-alive connection that asked once and now sits idle.
async function idleClient(url, from = "127.0.0.1") {
  const { port } = new URL(url);
  const socket = net.connect({ port: Number(port), host: "127.0.0.1", localAddress: from });
  socket.on("error", () => {});
  const end = () => socket.destroy();
  // Past the cap of one address a connection is closed at once.
  if (!(await Promise.race([new Promise((r) => socket.on("connect", () => r(true))), sleep(3000)]))) return { end };
  socket.write("GET /static/viewer.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  await Promise.race([new Promise((r) => socket.once("data", r)), new Promise((r) => socket.once("close", r)), sleep(3000)]);
  return { end };
}

// The attackers' addresses: one other loopback address, or fifty of them
// (127.0.1.1-50), so that a limit per address is not all that holds.
const oneAddress = () => "127.0.0.2";
let spreadAt = 0;
const spread = () => `127.0.1.${1 + (spreadAt++ % 50)}`;

// The time a probe request takes, in ms.
async function probe(url, path = "/api/wells") {
  const t0 = performance.now();
  const response = await fetch(url + path, { signal: AbortSignal.timeout(10000) });
  await response.arrayBuffer();
  assert.equal(response.status, 200);
  return performance.now() - t0;
}

// [fault, clients made by, count, bound on each probe in ms]. A thousand
// is the server's cap on connections: before their head deadline and the
// limit per address, 1,200 slow ones kept every other client out for as
// long as they lasted, and 1,000 idle ones held a probe up for 4 to 5 s.
const crowds = [
  ["slow header senders", (url) => slowClient(url, 500), 40, 2000],
  ["idle keep-alive connections", (url) => idleClient(url), 40, 2000],
  ["1,200 slow header senders from one address", (url) => slowClient(url, 500, oneAddress()), 1200, 2000],
  ["1,200 slow header senders from 50 addresses", (url) => slowClient(url, 500, spread()), 1200, 2000],
  ["1,000 idle keep-alive connections from one address", (url) => idleClient(url, oneAddress()), 1000, 2000],
  ["1,000 idle keep-alive connections from 50 addresses", (url) => idleClient(url, spread()), 1000, 2000],
];

test("a crowd of slow or idle connections does not hold up a probe", async () => {
  for (const [fault, make, count, bound] of crowds) {
    const clients = await Promise.all(Array.from({ length: count }, () => make(viewer.url)));
    // Long enough for every connection of a big crowd to be in the
    // server's hands (at 3 s the cap was not yet full without the limits).
    await sleep(count > 100 ? 8000 : 300);
    const times = [];
    for (let i = 0; i < 3; ++i) {
      times.push(await probe(viewer.url));
      await sleep(500);
    }
    clients.forEach((c) => c.end());
    await sleep(count > 100 ? 500 : 0);
    figures(fault, `${count} connections`, `probes ${times.map((t) => t.toFixed(1)).join(", ")} ms (bound ${bound})`);
    for (const ms of times) assert.ok(ms < bound, `${fault}: a probe took ${ms} ms`);
  }
});

// [what, raw request head, status]
const host = (h) => `GET /api/wells HTTP/1.1\r\nHost: ${h}\r\n\r\n`;
const refusals = [
  ["another host", host("evil.example"), 421],
  ["another host with the port", host("evil.example:8080"), 421],
  ["a name that starts like loopback", host("127.0.0.1.evil.example"), 421],
  ["loopback by address", host("127.0.0.1"), 200],
  ["loopback by another address", host("127.1.2.3:99"), 200],
  ["loopback by name", host("LOCALHOST."), 200],
  ["loopback IPv6", host("[::1]:8080"), 200],
  ["100 header lines", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + "X-A: b\r\n".repeat(100) + "\r\n", 431],
  ["40 KB of headers", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + `X-A: ${"b".repeat(4000)}\r\n`.repeat(10) + "\r\n", 431],
  ["a write without its body", "POST /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n", 405],
  ["a chunked write without its body", "PUT /wells/W-04 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", 405],
  // What a proxy in front may read otherwise (request smuggling).
  ["two Host headers, the good one first", "GET /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 400],
  ["two Content-Length headers", "GET /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nContent-Length: 40\r\n\r\nGET /x HTTP/1.1\r\n\r\n", 400],
  ["an unknown transfer coding", "GET /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400],
  ["a transfer coding and a length", "GET /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400],
  ["a query of 250 parameters", `GET /api/wells?${Array.from({ length: 250 }, (_, i) => `a${i}=1`).join("&")} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 200],
];

test("misdirected, oversized, ambiguous and body-less requests are answered at once, and logged", async () => {
  const logged400 = () => (viewer.log().match(/ 400 \d+ B /g) || []).length;
  for (const [what, bytes, status] of refusals) {
    const before400 = logged400();
    const t0 = performance.now();
    assert.equal(await rawRequest(viewer.url, bytes), status, what);
    const ms = performance.now() - t0;
    figures(what, `${bytes.length} B`, `${status} in ${ms.toFixed(1)} ms (bound 1000)`);
    assert.ok(ms < 1000, `${what}: ${ms} ms`);
    if (status === 400) {
      await sleep(50);
      assert.equal(logged400(), before400 + 1, `${what}: not logged`);
    }
  }
});

// Sends raw bytes and resolves with the status and headers of the answer.
function rawAnswer(url, bytes) {
  const { port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), "127.0.0.1");
    let answer = "";
    socket.setTimeout(10000, () => socket.destroy(new Error("no answer")));
    socket.on("connect", () => socket.write(bytes));
    socket.on("data", (d) => {
      answer += d.toString("latin1");
      const end = answer.indexOf("\r\n\r\n");
      if (end < 0) return;
      socket.destroy();
      const [line, ...rest] = answer.slice(0, end).split("\r\n");
      const headers = Object.fromEntries(rest.map((h) => [h.slice(0, h.indexOf(":")).toLowerCase(), h.slice(h.indexOf(":") + 1).trim()]));
      resolve({ status: Number(line.split(" ")[1]), headers });
    });
    socket.on("error", reject);
  });
}

const get = (path, headers = "") => `GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n${headers}\r\n`;

test("answers carry compression, caching and the content policy", async () => {
  const css = await rawAnswer(viewer.url, get("/static/viewer.css"));
  const hashed = "/static/" + css.headers.etag.replaceAll('"', "");
  // [request, status, header, expected: text, RegExp, or undefined for absent]
  const answers = [
    [get("/", "Accept-Encoding: gzip, br\r\n"), 200, "content-encoding", "gzip"],
    [get("/", "Accept-Encoding: gzip;q=0\r\n"), 200, "content-encoding", undefined],
    [get("/"), 200, "content-encoding", undefined],
    [get("/"), 200, "content-security-policy", /^default-src 'self';.*frame-ancestors 'none'/],
    [get("/"), 200, "cache-control", "no-store"],
    [get("/api/wells", "Accept-Encoding: *\r\n"), 200, "content-encoding", "gzip"],
    [get("/static/viewer.css"), 200, "etag", /^"viewer\.[0-9a-f]{16}\.css"$/],
    [get("/static/viewer.css"), 200, "cache-control", "no-cache"],
    [get("/static/viewer.css", `If-None-Match: ${css.headers.etag}\r\n`), 304, "etag", css.headers.etag],
    [get(hashed), 200, "cache-control", "public, max-age=31536000, immutable"],
    [get(hashed, "Accept-Encoding: gzip\r\n"), 200, "vary", "Accept-Encoding"],
    [get("/static/viewer.0000000000000000.css"), 404, "content-security-policy", /default-src/],
    ["GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n", 413, "connection", "close"],
  ];
  for (const [request, status, name, expected] of answers) {
    const { status: got, headers } = await rawAnswer(viewer.url, request);
    const what = `${request.split("\r\n").slice(0, 3).join(" | ")}: ${name}`;
    assert.equal(got, status, what);
    if (expected === undefined) assert.equal(headers[name], undefined, what);
    else if (expected instanceof RegExp) assert.match(headers[name] ?? "", expected, what);
    else assert.equal(headers[name], expected, what);
  }
});

test("--bind without an address is refused with a message", () => {
  const run = spawnSync(process.env.TERVOLIN_BIN, ["serve", "--bind", "", "--port", "0"], { encoding: "utf8", timeout: 10000 });
  assert.equal(run.status, 2); // a wrong command line
  assert.match(run.stderr, /--bind: needs an address/);
});

test("--allow-host names a host the browser may use", async () => {
  const named = await startViewer({ args: ["--allow-host", "viewer.example"] });
  try {
    assert.equal(await rawRequest(named.url, host("viewer.example:8080")), 200);
    assert.equal(await rawRequest(named.url, host("Viewer.Example")), 200);
    assert.equal(await rawRequest(named.url, host("evil.example")), 421);
  } finally {
    assert.equal(await named.stop(), 0);
  }
});

// Sends headers without end on each connection until the server closes it;
// resolves with the bytes it took.
function headerFlood(url, limitBytes) {
  const { port } = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect(Number(port), "127.0.0.1");
    let sent = 0;
    const line = `X-Flood: ${"f".repeat(50)}\r\n`.repeat(200);
    const pump = () => {
      while (sent < limitBytes && socket.writable) {
        sent += line.length;
        if (!socket.write(line)) return socket.once("drain", pump);
      }
      socket.end();
    };
    socket.on("connect", () => {
      socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      pump();
    });
    socket.on("error", () => {});
    socket.on("close", () => resolve(sent));
  });
}

test("a header flood is cut off and leaves the memory as it was", async () => {
  const pid = viewer.serverPid();
  await probe(viewer.url);
  const before = rssMb(pid);
  const limit = 50 * 1024 * 1024;
  const sent = await Promise.all(Array.from({ length: 4 }, () => headerFlood(viewer.url, limit)));
  const grown = rssMb(pid) - before;
  const ms = await probe(viewer.url);
  figures("header flood", `4 connections, ${sent.map((b) => (b / 1024).toFixed(0) + " KB").join(" ")} taken of 50 MB each`,
          `VmRSS ${before.toFixed(1)} -> ${(before + grown).toFixed(1)} MB, probe ${ms.toFixed(1)} ms`);
  for (const b of sent) assert.ok(b < limit, "the server read a flood to its end");
  assert.ok(grown < 20, `VmRSS grew by ${grown} MB`);
});

test("a database another process holds exclusively: 503 with a short text, nothing in log.txt", async () => {
  // A viewer of its own, whose first read comes while the sqlite3 shell
  // holds the file locked (until its input ends).
  const fresh = await startViewer();
  rmSync(join(fresh.dir, "log.txt"), { force: true });  // what making the field wrote
  const holder = spawn("sqlite3", [join(fresh.dir, "tervolin.db")], { stdio: ["pipe", "pipe", "inherit"] });
  let said = "";
  holder.stdout.on("data", (d) => (said += d));
  holder.stdin.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'locked';\n");
  try {
    for (let i = 0; i < 100 && !said.includes("locked"); ++i) await sleep(50);
    assert.ok(said.includes("locked"), "the lock was not taken");
    for (const path of ["/api/wells", "/wells/W-04", "/api/wells/W-04/cards/2026-12-03T23:00:00"]) {
      const t0 = performance.now();
      const response = await fetch(fresh.url + path, { signal: AbortSignal.timeout(20000) });
      const text = await response.text();
      const ms = performance.now() - t0;
      figures("database locked by another process", `GET ${path}`, `${response.status} in ${ms.toFixed(0)} ms: ${text.trim()}`);
      assert.equal(response.status, 503, text);
      // A page says it as a page with a way back; the API as a short text.
      const page = !path.startsWith("/api/");
      const message = page ? (text.match(/<p id="error-message">([^<]*)<\/p>/) || [])[1] ?? "" : text;
      assert.equal(response.headers.get("content-type").startsWith(page ? "text/html" : "text/plain"), true);
      assert.match(message, /^the database cannot be read just now/);
      assert.ok(message.length < 300, message);
      if (page) assert.ok(text.includes('<a href="/">All wells</a>'));
      assert.ok(response.headers.get("retry-after"));
    }
    holder.stdin.end();
    await new Promise((r) => holder.on("exit", r));
    // Once the lock is gone the same request is answered again.
    await probe(fresh.url);
    assert.equal(existsSync(join(fresh.dir, "log.txt")), false, "the viewer wrote log.txt");
  } finally {
    holder.kill();
    assert.equal(await fresh.stop(), 0);
  }
});

test("a read that finds nothing leaves no log.txt", async () => {
  rmSync(join(viewer.dir, "log.txt"), { force: true });  // what making the field wrote
  for (const path of ["/wells/nobody", "/api/wells/W-04/cards/2026-12-03T23:00:01", "/wells/W-07%20silent"]) {
    await (await fetch(viewer.url + path)).arrayBuffer();
  }
  assert.equal(existsSync(join(viewer.dir, "log.txt")), false, "the viewer wrote log.txt");
});

test("GT.cfg is read again when it changes", async () => {
  const made = await startViewer({ byCommand: true });
  try {
    assert.equal((await fetch(made.url + "/wells/K-999")).status, 404);
    const csv = join(made.dir, "one.csv");
    const sample = readFileSync(process.env.TERVOLIN_SAMPLE_WELLS, "utf8").split("\n");
    const row = sample[1].split(",");
    row[0] = "K-999";
    row[2] = "9";
    row[3] = "99";
    writeFileSync(csv, sample[0] + "\n" + row.join(",") + "\n");
    execFileSync(process.env.TERVOLIN_BIN, ["-C", made.dir, "wells", "import", csv], { stdio: "ignore" });
    const wells = await (await fetch(made.url + "/api/wells")).json();
    assert.ok(wells.wells.some((w) => w.well === "K-999"), "the new well is not listed");
    assert.equal((await fetch(made.url + "/wells/K-999")).status, 200);
  } finally {
    assert.equal(await made.stop(), 0);
  }
});

test("SIGTERM with slow clients connected stops the server within a second", async () => {
  const clients = Array.from({ length: 20 }, () => slowClient(viewer.url, 500));
  await sleep(500);
  const pid = viewer.serverPid();
  const t0 = performance.now();
  process.kill(pid, "SIGTERM");
  const code = await viewer.stop("SIGTERM");
  const ms = performance.now() - t0;
  viewer = null;
  await Promise.all(clients.map((c) => Promise.race([c.closed, sleep(2000)])));
  clients.forEach((c) => c.end());
  figures("SIGTERM with slow clients", "20 connections", `exit ${code} in ${ms.toFixed(0)} ms (bound 1000)`);
  assert.equal(code, 0);
  assert.ok(ms < 1000, `stopping took ${ms} ms`);
});
