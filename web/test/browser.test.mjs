// The viewer in headless Chromium (Debian's, found on PATH; no browser is
// downloaded): the wells page in attention order, a click opens a well,
// its card image loads, the timeline holds every card of the period, a
// click on a dot selects that card, and no page logs an error; on a field
// the tervolin command made, the pump-card figures show. That field gives
// docs/wells.png and docs/well.png (TERVOLIN_DOCS_DIR) for the README.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { startViewer, attentionOrder } from "./field.mjs";

function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
}

let viewer, browser, page;
const errors = [];

before(async () => {
  viewer = await startViewer();
  const args = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // Chromium refuses root otherwise
  browser = await chromium.launch({ executablePath: chromiumPath(), args, headless: true });
  page = await browser.newPage({ viewport: { width: 1180, height: 900 } });
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("requestfailed", (r) => errors.push("failed: " + r.url()));
  page.on("response", (r) => r.status() >= 400 && errors.push(r.status() + ": " + r.url()));
});

after(async () => {
  if (browser) await browser.close();
  if (viewer) await viewer.stop();
});

const docs = process.env.TERVOLIN_DOCS_DIR;

test("the wells page, a well's page, its card and timeline", async () => {
  const wells = await (await fetch(viewer.url + "/api/wells")).json();
  await page.goto(viewer.url + "/");
  const names = await page.$$eval("#wells tbody tr", (rows) => rows.map((r) => r.dataset.name));
  assert.deepEqual(names, attentionOrder(wells.wells));
  // A name is text: no script of a well name ran or became an element.
  assert.equal(await page.locator("#wells script").count(), 0);

  // The filter keeps the matching rows only.
  await page.fill("#filter", "brien");
  assert.deepEqual(await page.$$eval("#wells tbody tr:not([hidden])", (r) => r.map((x) => x.dataset.name)), ["O'Brien"]);
  await page.fill("#filter", "");

  const well = "北12-34";
  await Promise.all([page.waitForURL(/\/wells\//), page.click(`#wells tr[data-name="${well}"] td:nth-child(3)`)]);
  assert.equal(decodeURIComponent(new URL(page.url()).pathname), `/wells/${well}`);
  await page.waitForSelector("#well[data-ready='1']");
  const width = await page.$eval("#card-image", (img) => img.complete && img.naturalWidth);
  assert.ok(width > 0, "the card image loads");

  const main = page.locator("#well");
  const from = await main.getAttribute("data-from"), to = await main.getAttribute("data-to");
  const api = await (await fetch(`${viewer.url}/api/wells/${encodeURIComponent(well)}/cards?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`)).json();
  assert.equal(Number(await page.getAttribute("#timeline", "data-count")), api.count);
  assert.ok(api.count > 10);

  // Keep the newest card as the reference, then click a dot of the first day.
  const pick = 5;
  await page.click("#keep-reference");
  const before = await main.getAttribute("data-selected");
  const imageBefore = await page.getAttribute("#card-image", "src");
  const dot = await page.evaluate((i) => window.tervolinViewer.dotPosition(i), pick);
  await page.mouse.move(dot.x, dot.y);
  await page.mouse.click(dot.x, dot.y);
  await page.waitForFunction((t) => document.getElementById("well").dataset.selected !== t, before);
  assert.equal(await main.getAttribute("data-selected"), api.cards[pick].time);
  assert.notEqual(await page.getAttribute("#card-image", "src"), imageBefore);
  await page.waitForFunction(() => document.getElementById("card-image").complete);
  assert.match(await page.textContent("#reference-label"), new RegExp(before));
  assert.equal(await page.textContent('#figures dd[data-key="time"]'), api.cards[pick].time);

  // A well of GT.cfg without cards: an empty page that still works.
  await page.goto(`${viewer.url}/wells/${encodeURIComponent("W-07 silent")}`);
  await page.waitForSelector("#well[data-ready='1']");
  assert.equal(await page.getAttribute("#timeline", "data-count"), "0");

  assert.deepEqual(errors, []);
});

// Clicks dot i of the timeline and waits for its card to be shown.
async function clickDot(i) {
  const before = await page.getAttribute("#well", "data-selected");
  const dot = await page.evaluate((k) => window.tervolinViewer.dotPosition(k), i);
  await page.mouse.move(dot.x, dot.y);
  await page.mouse.click(dot.x, dot.y);
  await page.waitForFunction((t) => document.getElementById("well").dataset.selected !== t, before);
  await page.waitForFunction(() => document.getElementById("card-image").complete);
}

test("pump-card figures on a field the tervolin command made", async () => {
  const made = await startViewer({ byCommand: true });
  try {
    const wells = await (await fetch(made.url + "/api/wells")).json();
    await page.goto(made.url + "/");
    assert.deepEqual(await page.$$eval("#wells tbody tr", (rows) => rows.map((r) => r.dataset.name)),
                     attentionOrder(wells.wells));
    const top = wells.wells[0];
    assert.equal(await page.getAttribute("#wells tbody tr:first-child .condition", "data-condition"), top.condition);
    if (docs) {
      mkdirSync(docs, { recursive: true });
      await page.screenshot({ path: join(docs, "wells.png"), fullPage: true });
    }

    await Promise.all([page.waitForURL(/\/wells\//), page.click(`#wells tr[data-name="${top.name}"] td:nth-child(3)`)]);
    await page.waitForSelector("#well[data-ready='1']");
    assert.ok(await page.$eval("#card-image", (img) => img.complete && img.naturalWidth) > 0);
    const api = await (await fetch(`${made.url}/api/wells/${encodeURIComponent(top.name)}/cards`)).json();
    assert.equal(Number(await page.getAttribute("#timeline", "data-count")), api.count);
    await page.click("#keep-reference");
    const pick = 3;
    await clickDot(pick);
    assert.equal(await page.getAttribute("#well", "data-selected"), api.cards[pick].time);
    assert.equal(await page.textContent('#figures dd[data-key="fillage"]'), (api.cards[pick].fillage * 100).toFixed(1) + " %");
    assert.equal(await page.getAttribute('#figures dd[data-key="condition"] .condition', "data-condition"), api.cards[pick].condition);
    if (docs) await page.screenshot({ path: join(docs, "well.png"), fullPage: true });
    assert.deepEqual(errors, []);
  } finally {
    await made.stop();
  }
});
