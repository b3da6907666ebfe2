// The viewer's routes as tables, on the backend TERVOLIN_FIELD_BACKEND
// names: what each answers (status, content type, what it must contain),
// what bad requests get, and that the server goes on answering after
// them and stops cleanly on SIGINT.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { startViewer, rawRequest, attentionOrder, statusKeys } from "./field.mjs";

let viewer;
before(async () => (viewer = await startViewer()));
after(async () => viewer && (await viewer.stop()));

const script = "<script>alert(1)</script>";
const enc = encodeURIComponent;

// [path, status, content type, what the text holds (string) or the JSON satisfies (function)]
const routes = [
  ["/", 200, "text/html", "&lt;script&gt;alert(1)&lt;/script&gt;"],
  ["/wells", 200, "text/html", "O&#39;Brien"],
  ["/", 200, "text/html", (t) => !t.includes(script)],
  ["/api/wells", 200, "application/json", (j) => j.count === 7 && j.wells.some((w) => w.well === script)],
  ["/api/wells", 200, "application/json", (j) => j.wells.find((w) => w.well === "W-07 silent").condition === "no_cards"],
  // Every well carries its status keys; a well without cards has nulls, not guesses.
  ["/api/wells", 200, "application/json", (j) => j.wells.every((w) => statusKeys.every((k) => k in w))],
  ["/api/wells", 200, "application/json", (j) => {
    const w = j.wells.find((x) => x.well === "W-07 silent");
    return w.status === "no_cards" && w.window_cards === 0 && w.last_card_time === null && w.last_card_age_s === null && w.confidence === null;
  }],
  // Three days of hourly cards up to the same hour: none silent, each status over its last day.
  ["/api/wells", 200, "application/json", (j) => j.wells.filter((w) => w.last).every((w) => w.window_cards >= 24 && w.window_cards <= 25 && w.status !== "no_data" && w.last_card_age_s === 0)],
  // Cards without pump cards: the newest card's words, counted.
  ["/api/wells", 200, "application/json", (j) => j.wells.find((w) => w.well === "W-06 no parameters").status === "not_analysed"],
  ["/api/wells?window=10", 200, "application/json", (j) => j.settings.window_cards === 10 && j.wells.find((w) => w.well === "W-04").window_cards === 10],
  ["/wells.csv", 200, "text/csv", (t) => t.startsWith("well,address,status,status_count,window_cards,") && t.trim().split("\r\n").length === 8 && t.includes('"A&B ""7"""')],
  [`/wells/W-04/cards/2026-12-03T23:00:00.csv`, 200, "text/csv", (t) => t.startsWith("point,surface_position_m,surface_load_kN,pump_position_m,pump_load_kN\r\n") && t.trim().split("\r\n").length === 201],
  // A page that fails is a page with a way back; the API and files stay plain.
  ["/wells/nobody", 404, "text/html", '<a href="/">All wells</a>'],
  ["/wells/W-04?card=2026-12-03T23:00:01", 404, "text/html", "no card of this well at 2026-12-03 23:00:01"],
  ["/wells/W-04?from=2026-12-03&to=2026-12-01", 400, "text/html", "from lies after to"],
  ["/no-such-page", 404, "text/html", 'id="go-back"'],
  ["/api/wells/nobody/cards", 404, "text/plain", "no"],
  ["/?window=many", 400, "text/html", "window must be a whole number"],
  // A period's ends to the minute, as a browser's time input sends them.
  [`/api/wells/W-04/cards?from=2026-12-02T05:00&to=2026-12-02T06:00`, 200, "application/json", (j) => j.count === 2 && j.to === "2026-12-02 06:00:59"],
  ["/api/wells", 200, "application/json", (j) => j.wells.find((w) => w.well === "W-06 no parameters").condition === "not_analysed"],
  ["/api/wells", 200, "application/json", (j) => j.wells.find((w) => w.well === "北12-34").cards_24h === 24],
  ["/api/wells", 200, "application/json", (j) => JSON.stringify(j.wells.map((w) => w.well)) === JSON.stringify(attentionOrder(j.wells))],
  [`/wells/${enc(script)}`, 200, "text/html", "<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>"],
  // The cards travel in the page as JSON; no '<' of a name can end that script element.
  [`/wells/${enc(script)}`, 200, "text/html", (t) => !t.includes(script) && t.includes('"well":"\\u003cscript>alert(1)\\u003c/script>"')],
  [`/wells/${enc("O'Brien")}`, 200, "text/html", 'data-well="O&#39;Brien"'],
  [`/wells/${enc("北12-34")}`, 200, "text/html", "2026-12-03 23:00:00"],
  // A well of GT.cfg without cards has a page, with nothing to show.
  [`/wells/${enc("W-07 silent")}`, 200, "text/html", "No card in this period."],
  [`/wells/W-04?from=2026-12-02&to=2026-12-02&card=2026-12-02T05:00:00`, 200, "text/html", 'data-selected="2026-12-02 05:00:00"'],
  [`/api/wells/${enc("O'Brien")}/cards`, 200, "application/json", (j) => j.count === 72 && j.from === "2026-11-26 23:00:00" && j.cards[0].time === "2026-12-01 00:00:00"],
  [`/api/wells/W-04/cards?from=2026-12-02&to=2026-12-02`, 200, "application/json", (j) => j.count === 24 && !j.truncated],
  [`/api/wells/W-04/cards?from=2026-12-02+12:00:00`, 200, "application/json", (j) => j.to === "2026-12-09 12:00:00" && j.count === 36],
  [`/api/wells/${enc(script)}/cards/2026-12-03T23:00:00`, 200, "application/json", (j) => j.well === script && j.surface.length === 200 && Object.keys(j.surface[0]).sort().join() === "load_kN,position_m"],
  [`/api/wells/W-04/cards/2026-12-03%2023:00:00`, 200, "application/json", (j) => j.analysed && j.efficiency > 0],
  [`/wells/W-04/cards/2026-12-03T23:00:00.png`, 200, "image/png", "\x89PNG"],
  [`/wells/${enc(script)}/cards/2026-12-03T23:00:00.png`, 200, "image/png", "\x89PNG"],
  [`/wells/${enc("北12-34")}/cards/2026-12-03T23:00:00.svg`, 200, "image/svg+xml", "<svg"],
  ["/static/viewer.css", 200, "text/css", "body"],
  ["/static/uPlot.iife.min.js", 200, "text/javascript", "uPlot"],
  ["/static/uPlot-LICENSE.txt", 200, "text/plain", "MIT"],
  // A quote cannot change the statement: the name is a literal that matches nothing.
  [`/api/wells/${enc("x' OR '1'='1")}/cards?from=2026-12-01&to=2026-12-03`, 200, "application/json", (j) => j.count === 0],
];

async function checkRoutes(url, table) {
  const bodies = {};
  for (const [path, status, type, expect] of table) {
    const response = await fetch(url + path);
    const text = Buffer.from(await response.arrayBuffer()).toString(type === "image/png" ? "latin1" : "utf8");
    bodies[path] = text;
    assert.equal(response.status, status, `${path}: ${text.slice(0, 200)}`);
    assert.ok(response.headers.get("content-type").startsWith(type), `${path}: ${response.headers.get("content-type")}`);
    if (typeof expect === "string") assert.ok(text.includes(expect), `${path} lacks ${expect}`);
    else assert.ok(expect(type === "application/json" ? JSON.parse(text) : text), `${path}: ${text.slice(0, 300)}`);
  }
  return bodies;
}

test("routes answer with their status, type and content", async () => {
  await checkRoutes(viewer.url, routes);
});

// The pump conditions' stable names (tervolin/pump_card.h).
const pumpConditions = ["full", "fluid_pound", "gas_interference", "gas_lock", "travelling_valve_leak",
  "standing_valve_leak", "hitting_down", "hitting_up", "rod_part", "unknown"];
const pumpFigures = (c) => pumpConditions.includes(c.condition) && c.fillage >= 0 && c.fillage <= 1.05 && c.severity >= 0;

// A field made by the command as a user makes one: ingest stored a pump
// card with every card, so every figure carries its fillage and condition.
test("pump-card figures on a field the tervolin command made", { skip: process.env.TERVOLIN_FIELD_BACKEND === "postgres" && "SQLite only" }, async () => {
  const made = await startViewer({ byCommand: true });
  try {
    const wells = await (await fetch(made.url + "/api/wells")).json();
    const well = wells.wells[0].well, time = wells.wells[0].last.time.replace(" ", "T");
    const image = `/wells/${enc(well)}/cards/${time}.png`;
    const bodies = await checkRoutes(made.url, [
      ["/api/wells", 200, "application/json", (j) => j.count === 20 && j.wells.every((w) => pumpFigures(w.last) && w.condition === w.last.condition)],
      ["/api/wells", 200, "application/json", (j) => JSON.stringify(j.wells.map((w) => w.well)) === JSON.stringify(attentionOrder(j.wells))],
      ["/", 200, "text/html", `<th class="num" data-sort="fillage"><button type="button">Fillage</button></th>`],
      ["/", 200, "text/html", `data-condition="${wells.wells[0].condition}"`],
      [`/api/wells/${enc(well)}/cards`, 200, "application/json", (j) => j.count === 24 && j.cards.every(pumpFigures)],
      [`/api/wells/${enc(well)}/cards/${time}`, 200, "application/json", (j) => pumpFigures(j) && j.surface.length > 0],
      [`/wells/${enc(well)}?card=${time}`, 200, "text/html", 'data-key="fillage"'],
      [image, 200, "image/png", "\x89PNG"],
      [image + "?classic=1", 200, "image/png", "\x89PNG"],
    ]);
    // The pump card plot by default, the library's classic chart on request.
    assert.notEqual(bodies[image], bodies[image + "?classic=1"]);
    // One vocabulary: the well's cards carry the figures of `tervolin export
    // --format json` under its names, with its values and rounding, and the
    // card's points as its {position_m, load_kN}.
    const exported = JSON.parse(execFileSync(process.env.TERVOLIN_BIN,
      ["-C", made.dir, "export", "--format", "json", "--points", "--well", well], { encoding: "utf8" })).cards;
    const viewed = JSON.parse(bodies[`/api/wells/${enc(well)}/cards`]).cards;
    assert.equal(viewed.length, exported.length);
    const byTime = new Map(viewed.map((c) => [c.time, c]));
    for (const row of exported) {
      const mine = byTime.get(row.time);
      for (const [key, value] of Object.entries(row)) {
        if (key === "well" || key === "points") continue;
        assert.deepEqual([key, mine[key]], [key, value]);
      }
    }
    const card = JSON.parse(bodies[`/api/wells/${enc(well)}/cards/${time}`]);
    assert.deepEqual(card.surface, exported.find((r) => r.time === card.time).points);
  } finally {
    assert.equal(await made.stop(), 0);
  }
});

// The status settings as serve's options: K-120, silent for a day after a
// card every two hours, is no data by default, not with 30 h allowed.
test("the status settings of serve's options, and a request's own", { skip: process.env.TERVOLIN_FIELD_BACKEND === "postgres" && "SQLite only" }, async () => {
  const made = await startViewer({ story: true, args: ["--window-cards", "5", "--window-h", "12", "--silence-h", "30", "--stale-h", "8784", "--answer-age-ms", "0"] });
  try {
    const j = await (await fetch(made.url + "/api/wells")).json();
    assert.deepEqual([j.settings.window_cards, j.settings.window_s, j.settings.silence_s, j.settings.stale_field_s],
      [5, 12 * 3600, 30 * 3600, 8784 * 3600]);
    assert.equal(j.stale, false);
    const silent = j.wells.find((w) => w.well === "K-120");
    assert.notEqual(silent.status, "no_data");
    assert.ok(silent.window_cards <= 5);
    const asked = await (await fetch(made.url + "/api/wells?silence_h=3")).json();
    assert.equal(asked.wells.find((w) => w.well === "K-120").status, "no_data");
    assert.equal(asked.settings.window_cards, 5);

    // The answer is kept, but a day of cards ingested meanwhile shows at
    // once (answers may be no older than 0 ms).
    const again = await (await fetch(made.url + "/api/wells")).json();
    assert.equal(again.newest, j.newest);
    const cli = (...args) => execFileSync(process.env.TERVOLIN_BIN, ["-C", made.dir, ...args], { stdio: ["ignore", "pipe", "inherit"] });
    const file = join(made.dir, "day7.cap");
    cli("simulate", "--wells", "1", "--days", "1", "--cards-per-day", "2", "--seed", "5", "--start", "2026-12-07", "-o", file);
    cli("ingest", "--quiet", file);
    const later = await (await fetch(made.url + "/api/wells")).json();
    assert.ok(later.newest > j.newest && later.newest.startsWith("2026-12-07"), `${j.newest} -> ${later.newest}`);
    const csv = await (await fetch(made.url + "/wells.csv")).text();
    assert.ok(csv.includes(later.newest), "the CSV too");
  } finally {
    assert.equal(await made.stop(), 0);
  }
});

// Six days of the sample field (field.mjs): K-120 silent for the last day,
// K-110 gas-locked, K-107 and K-114 flipping between full and gas.
test("statuses, events and productions on a field with a silent, a flipping and a gas-locked well", { skip: process.env.TERVOLIN_FIELD_BACKEND === "postgres" && "SQLite only" }, async () => {
  const made = await startViewer({ story: true });
  try {
    const j = await (await fetch(made.url + "/api/wells")).json();
    const well = (name) => j.wells.find((w) => w.well === name);
    assert.deepEqual(j.wells.map((w) => w.well), attentionOrder(j.wells));
    for (const w of j.wells) for (const k of statusKeys) assert.ok(k in w, `${w.well} lacks ${k}`);

    const silent = well("K-120");
    assert.equal(silent.status, "no_data");
    assert.equal(silent.status_count, 0);
    assert.equal(silent.status_since, silent.last_card_time);
    assert.ok(silent.last_card_age_s > silent.usual_interval_s + j.settings.silence_s);
    assert.equal(silent.usual_interval_s, 7200, "a card every two hours");
    assert.equal(silent.confidence, null);
    // Only the gas-locked wells of the day (K-107, K-110, K-114) go before it.
    assert.ok(j.wells.findIndex((w) => w.well === "K-120") < 4, "a silent well ranks near the top");

    const locked = well("K-110");
    assert.equal(locked.status, "gas_lock");
    assert.ok(locked.window_cards >= 12 && locked.window_cards <= 13, "a day of cards every two hours");
    assert.ok(locked.status_count > 0 && locked.status_count <= locked.window_cards);
    assert.ok(locked.confidence >= j.settings.min_confidence && locked.confidence <= 1);
    assert.equal(j.wells[0].status, "gas_lock");

    // Counts per status add up to the wells; every other well heard from lately.
    assert.equal(Object.values(j.status_counts).reduce((a, b) => a + b, 0), j.count);
    assert.equal(j.status_counts.no_data, 1);
    assert.ok(j.wells.filter((w) => w.well !== "K-120").every((w) => w.last_card_age_s < 3 * 7200));

    // The field's newest card against the clock.
    const clock = Date.parse(j.clock.replace(" ", "T") + "Z"), newest = Date.parse(j.newest.replace(" ", "T") + "Z");
    assert.equal(j.newest_age_s, (clock - newest) / 1000);
    assert.equal(j.stale, j.newest_age_s > j.settings.stale_field_s);

    // Events newest first; the silence of K-120 and the flips of K-107 among them.
    const times = j.events.map((e) => e.time);
    assert.deepEqual(times, [...times].sort().reverse());
    assert.ok(j.events.some((e) => e.well === "K-120" && e.kind === "silent" && e.card === silent.last_card_time));
    const flips = j.events.filter((e) => e.well === "K-107" && e.kind === "change" && (e.from === "full" || e.to === "full"));
    assert.ok(flips.length >= 2, JSON.stringify(flips));

    // A gas-locked card: the pump's displacement is the production, the
    // surface card's figure only its estimate.
    const lockedCards = await (await fetch(`${made.url}/api/wells/K-110/cards`)).json();
    const gasLock = lockedCards.cards.find((c) => c.condition === "gas_lock");
    assert.equal(gasLock.production_source, "pump");
    assert.equal(gasLock.likely_production_m3_per_day, gasLock.displacement_m3_per_day);
    assert.ok(gasLock.production_m3_per_day > gasLock.likely_production_m3_per_day);
    assert.equal(gasLock.condition_label, "gas lock");
    assert.ok(gasLock.card_area_kN_m > 0 && gasLock.fluid_load_kN >= 0 && gasLock.confidence > 0);
    const full = (await (await fetch(`${made.url}/api/wells/K-101/cards`)).json()).cards[0];
    assert.equal(full.production_source, "surface card");
    assert.equal(full.likely_production_m3_per_day, full.production_m3_per_day);

    const bodies = await checkRoutes(made.url, [
      ["/", 200, "text/html", j.stale ? 'id="stale"' : 'id="status-counts"'],
      ["/", 200, "text/html", `data-status="no_data">`],
      ["/wells.csv", 200, "text/csv", `K-120,1:20,no data,0,${silent.window_cards},${silent.last_card_time},`],
      // A name in the wrong case: the page offers the well.
      ["/wells/k-104", 404, "text/html", 'Did you mean <a href="/wells/K-104">K-104</a>?'],
      [`/wells/K-110?card=${gasLock.time.replace(" ", "T")}`, 200, "text/html", '<p id="condition-note" class="note">The pump delivers nothing'],
      // The well page runs up to the field's newest card, so the silence shows.
      ["/wells/K-120", 200, "text/html", `data-to="${j.newest}"`],
      ["/wells/K-120", 200, "text/html", 'data-kind="silent"'],
      [`/wells/K-110?card=${gasLock.time.replace(" ", "T")}`, 200, "text/html", '<span class="source">pump</span>'],
      [`/wells/K-110?card=${gasLock.time.replace(" ", "T")}`, 200, "text/html", `Surface-card estimate, m³/d</dt><dd data-key="production_m3_per_day"><s>${gasLock.production_m3_per_day.toFixed(2)}</s>`],
      [`/wells/K-110/cards/${gasLock.time.replace(" ", "T")}.png`, 200, "image/png", "\x89PNG"],
      // The stored call and what decided it, read by the path that stored it.
      [`/api/wells/K-110/cards/${gasLock.time.replace(" ", "T")}`, 200, "application/json", (c) =>
        c.pump.length === c.surface.length && c.diagnosis.condition_label.length > 0 &&
        c.diagnosis.condition === gasLock.condition && c.diagnosis.confidence === gasLock.confidence &&
        !c.diagnosis.stale && Array.isArray(c.diagnosis.doubts) && typeof c.diagnosis.rod_check.fitted === "boolean" &&
        c.diagnosis.evidence.length > 0 && c.diagnosis.evidence.every((e) => typeof e.supports === "boolean" && Number.isFinite(e.value)) &&
        c.diagnosis.runner_up_confidence >= 0 && c.diagnosis.runner_up_confidence <= 1],
    ]);
    assert.ok(bodies["/"].includes(`${locked.status_count}/${locked.window_cards}`));
  } finally {
    assert.equal(await made.stop(), 0);
  }
});

// [what, raw request, status (0: closed without an answer)]
const long = "x".repeat(200);
const bad = [
  ["broken escape", "GET /wells/%ZZ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["NUL in a name", "GET /wells/a%00b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["not UTF-8", "GET /wells/%FF%FE HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["control character", "GET /api/wells/a%0Ab/cards HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["empty well name", "GET /wells//cards HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["name too long", `GET /wells/${long} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 400],
  ["not a time", "GET /api/wells/W-04/cards/yesterday HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["no such day", "GET /api/wells/W-04/cards?from=2026-02-30 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["period too long", "GET /api/wells/W-04/cards?from=2026-01-01&to=2026-12-31 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["period backwards", "GET /wells/W-04?from=2026-12-03&to=2026-12-01 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["bad card choice", "GET /wells/W-04?card=soon HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["broken query escape", "GET /api/wells/W-04/cards?from=%G1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["image time", "GET /wells/W-04/cards/2026-12-03.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["image option", "GET /wells/W-04/cards/2026-12-03T23:00:00.png?classic=yes HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400],
  ["image type", "GET /wells/W-04/cards/2026-12-03T23:00:00.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["no card then", "GET /api/wells/W-04/cards/2026-12-03T23:00:01 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["unknown well", "GET /wells/nobody HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["dot-dot path", "GET /static/../Setting.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["escaped dot-dot", "GET /static/%2E%2E%2FSetting.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["hidden file", "GET /static/.gitignore HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["database file", "GET /static/tervolin.db HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["unknown page", "GET /admin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404],
  ["a write", "POST /api/wells HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}", 405],
  ["a delete", "DELETE /wells/W-04 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405],
  // No method and target to answer: the server closes without a word.
  ["garbage request line", "GARBAGE\r\n\r\n", 0],
  ["HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400],
  ["huge target", `GET /wells/${"y".repeat(9000)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 414],
];

test("bad requests get a 4xx with a short message, and the server goes on", async () => {
  for (const [what, bytes, status] of bad) {
    assert.equal(await rawRequest(viewer.url, bytes), status, what);
  }
  const response = await fetch(viewer.url + "/api/wells");
  assert.equal(response.status, 200);
  assert.equal((await response.json()).count, 7);
  const message = await (await fetch(viewer.url + "/api/wells/W-04/cards?from=2026-01-01&to=2026-12-31")).text();
  assert.match(message, /longer than 31 days/);
});

test("one log line per request", async () => {
  await (await fetch(viewer.url + "/api/wells?probe=1")).text();
  await (await fetch(viewer.url + "/wells/a%0Ab?probe=2")).text();
  await new Promise((r) => setTimeout(r, 100));
  const lines = viewer.log().split("\n");
  const probe = lines.filter((l) => l.includes("probe=1"));
  assert.equal(probe.length, 1);
  assert.match(probe[0], /^\S+Z 127\.0\.0\.1 GET \/api\/wells\?probe=1 200 \d+ B [\d.]+ ms$/);
  // What the client sent stays on its line.
  assert.equal(lines.filter((l) => l.includes("probe=2")).length, 1);
});

test("SIGINT stops the server cleanly", async () => {
  const code = await viewer.stop();
  viewer = null;
  assert.equal(code, 0);
});
