// The viewer in headless Chromium (Debian's, found on PATH; no browser is
// downloaded): the wells page in attention order, a click opens a well,
// its card image loads, the timeline holds every card of the period, a
// click on a dot selects that card, and no page logs an error; on a field
// the tervolin command made with a silent, a flipping and a gas-locked
// well, what an engineer's round needs: the order, the status counts and
// filters, the banner, the events, Back restoring a filter, previous and
// next, the pump's production, and a phone's width. That field gives
// docs/wells.png and docs/well.png (TERVOLIN_DOCS_DIR) for the README.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { startViewer, attentionOrder, contrast } from "./field.mjs";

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
  await page.locator("#timeline").scrollIntoViewIfNeeded();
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

// Waits until the well page shows the card of time t, its picture loaded
// (a picture left loading is dropped when the next card is chosen).
async function shown(t) {
  await page.waitForFunction((time) => {
    const image = document.getElementById("card-image");
    return document.getElementById("well").dataset.selected === time && image.complete &&
           image.getAttribute("src").includes(time.replace(" ", "T"));
  }, t);
}

const visibleNames = () => page.$$eval("#wells tbody tr:not([hidden])", (r) => r.map((x) => x.dataset.name));

test("a round of the field: a silent, a flipping and a gas-locked well", async () => {
  const made = await startViewer({ story: true });
  try {
    const j = await (await fetch(made.url + "/api/wells")).json();
    await page.goto(made.url + "/");
    await page.waitForSelector("body[data-ready='1']");
    assert.deepEqual(await page.$$eval("#wells tbody tr", (rows) => rows.map((r) => r.dataset.name)),
                     attentionOrder(j.wells));
    // A gas-locked well first (K-110, and on the last day K-107 and K-114
    // too), with its count over the window; the silent one near the top.
    const locked = j.wells.find((w) => w.well === "K-110");
    assert.equal(j.wells[0].status, "gas_lock");
    assert.ok(j.wells.findIndex((w) => w.well === "K-110") < 3);
    assert.equal((await page.textContent('#wells tr[data-name="K-110"] td.status')).trim(),
                 `■gas lock ${locked.status_count}/${locked.window_cards}`);
    assert.match(await page.textContent('#wells tr[data-name="K-120"] td.status'), /no data/);
    // One chip per status with its count, and all.
    const chips = await page.$$eval("#status-counts a", (a) => a.map((x) => [x.dataset.status, Number(x.querySelector("b").textContent)]));
    assert.deepEqual(Object.fromEntries(chips), { "": j.count, ...j.status_counts });
    assert.equal(await page.locator("#stale").isVisible(), j.stale);
    // Events newest first, each a link to its card.
    const first = page.locator("#events li").first();
    assert.equal(await first.getAttribute("data-card"), j.events[0].card);
    assert.match(await first.locator("a").first().getAttribute("href"), /\?card=\d{4}-\d\d-\d\dT/);
    // Every condition has its shape beside its colour, its words readable on the badge.
    for (const badge of await page.$$("#wells .condition")) {
      const [fg, bg, shape] = await badge.evaluate((b) => [getComputedStyle(b).color, getComputedStyle(b).backgroundColor, b.querySelector(".shape").textContent]);
      assert.ok(contrast(fg, bg) >= 4.5, `${fg} on ${bg}`);
      assert.ok(shape.length === 1);
    }
    for (const shape of await page.$$("#status-counts .shape")) {
      const fg = await shape.evaluate((s) => getComputedStyle(s).color);
      assert.ok(contrast(fg, "rgb(255, 255, 255)") >= 3, fg);
    }
    if (docs) {
      mkdirSync(docs, { recursive: true });
      await page.screenshot({ path: join(docs, "wells.png"), fullPage: true });
    }

    // A status chip filters, and Back from a well brings the same rows back.
    await page.click('#status-counts a[data-status="gas_lock"]');
    assert.equal(new URL(await page.evaluate(() => location.href)).searchParams.get("status"), "gas_lock");
    const gasLocked = j.wells.filter((w) => w.status === "gas_lock").map((w) => w.well);
    assert.deepEqual(await visibleNames(), gasLocked);
    await Promise.all([page.waitForURL(/\/wells\/K-110/), page.click('#wells tr[data-name="K-110"] td.status')]);
    await page.waitForSelector("#well[data-ready='1']");
    await page.goBack();
    await page.waitForSelector("body[data-ready='1']");
    assert.deepEqual(await visibleNames(), gasLocked);
    assert.equal(await page.getAttribute('#status-counts a[data-status="gas_lock"]', "aria-current"), "true");
    // So does the text filter, typed.
    await page.click('#status-counts a[data-status=""]');
    await page.fill("#filter", "K-12");
    assert.equal(new URL(await page.evaluate(() => location.href)).searchParams.get("q"), "K-12");
    assert.deepEqual(await visibleNames(), ["K-120"]);
    await Promise.all([page.waitForURL(/\/wells\/K-120/), page.click('#wells tr[data-name="K-120"] td.status')]);
    await page.waitForSelector("#well[data-ready='1']");
    // The silent well's page runs to the field's newest card and says since when.
    assert.equal(await page.getAttribute("#well", "data-to"), j.newest);
    assert.match(await page.textContent('#events li[data-kind="silent"]'), /silent for/);
    await page.goBack();
    await page.waitForSelector("body[data-ready='1']");
    assert.equal(await page.inputValue("#filter"), "K-12");
    assert.deepEqual(await visibleNames(), ["K-120"]);
    // A shared link shows the same.
    const shared = await browser.newPage();
    await shared.goto(made.url + "/?status=no_data&sort=name");
    await shared.waitForSelector("body[data-ready='1']");
    assert.deepEqual(await shared.$$eval("#wells tbody tr:not([hidden])", (r) => r.map((x) => x.dataset.name)), ["K-120"]);
    await shared.close();

    // A flipping well: previous and next, by button and by key.
    const flips = await (await fetch(`${made.url}/api/wells/K-114/cards`)).json();
    const last = flips.cards.length - 1;
    await page.goto(made.url + "/wells/K-114");
    await page.waitForSelector("#well[data-ready='1']");
    assert.equal(await page.getAttribute("#well", "data-selected"), flips.cards[last].time);
    assert.equal(await page.evaluate(() => window.tervolinViewer.cardsWithArea()), flips.cards.length);
    assert.ok(await page.isDisabled("#next-card"));
    await page.keyboard.press("ArrowLeft");
    await shown(flips.cards[last - 1].time);
    await page.click("#prev-card");
    await shown(flips.cards[last - 2].time);
    await page.keyboard.press("ArrowRight");
    await shown(flips.cards[last - 1].time);
    assert.equal(new URL(await page.evaluate(() => location.href)).searchParams.get("card"), flips.cards[last - 1].time.replace(" ", "T"));
    assert.ok(flips.events.filter((e) => e.kind === "change").length >= 4);
    // An event selects its card on the page.
    const change = flips.events.find((e) => e.kind === "change" && e.to === "full");
    await page.click(`#events li[data-card="${change.card}"] a`);
    await shown(change.card);
    assert.equal(await page.getAttribute('#figures dd[data-key="condition"] .condition', "data-condition"), "full");

    // A gas-locked card: the pump's production, the surface card's estimate struck.
    const lockedCards = await (await fetch(`${made.url}/api/wells/K-110/cards`)).json();
    const gasLock = lockedCards.cards.findLast((c) => c.condition === "gas_lock");
    await page.goto(`${made.url}/wells/K-110?card=${gasLock.time.replace(" ", "T")}`);
    await page.waitForSelector("#well[data-ready='1']");
    // Away and back: the figures shown are the selected card's, not the page's first.
    await page.click("#prev-card");
    await shown(lockedCards.cards[lockedCards.cards.indexOf(gasLock) - 1].time);
    await page.click("#next-card");
    await shown(gasLock.time);
    assert.equal(await page.textContent('#figures dd[data-key="likely_production_m3_per_day"]'), `${gasLock.likely_production_m3_per_day.toFixed(2)} pump`);
    assert.equal(await page.textContent('#figures dd[data-key="production_m3_per_day"] s'), gasLock.production_m3_per_day.toFixed(2));
    assert.equal(await page.textContent('#figures dd[data-key="fillage"]'), (gasLock.fillage * 100).toFixed(1) + " %");
    assert.equal(await page.textContent('#figures dd[data-key="confidence"]'), gasLock.confidence.toFixed(2));
    // Why: the runner-up and the evidence, one row per measurement.
    const why = await (await fetch(`${made.url}/api/wells/K-110/cards/${gasLock.time.replace(" ", "T")}`)).json();
    await page.click("#diagnosis summary");
    // The stored call, the one the figures show, never a second reading.
    assert.match(await page.textContent("#runner-up"), new RegExp(`^Stored call: ${why.diagnosis.condition_label} \\(${gasLock.confidence.toFixed(2)}\\)`));
    assert.equal(why.diagnosis.condition, gasLock.condition);
    assert.equal(why.diagnosis.stale, false);
    assert.equal(await page.locator("#evidence tbody tr").count(), why.diagnosis.evidence.length);
    // Its loading: a bar (and its track) per taper, the intake as the library says it.
    assert.ok(why.loading, "the card has its loading");
    assert.ok(await page.isVisible("#loading"), "the loading is shown");
    assert.equal(await page.locator("#rod-bars rect").count(), 2 * why.loading.rods.tapers.length);
    assert.equal(await page.textContent("#intake-note"), why.loading.intake.note);
    assert.equal(await page.getAttribute("#csv-link", "href"), `/wells/K-110/cards/${gasLock.time.replace(" ", "T")}.csv`);
    await page.waitForFunction(() => document.getElementById("card-image").complete);
    assert.ok(await page.$eval("#card-image", (img) => img.naturalWidth) > 0);
    if (docs) await page.screenshot({ path: join(docs, "well.png"), fullPage: true });

    // A phone: no sideways scrolling, and the status and fillage in view.
    const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true });
    await phone.goto(made.url + "/");
    await phone.waitForSelector("body[data-ready='1']");
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth) <= 390);
    for (const cell of ["td:first-child", "td.status", "td.fillage"]) {
      const box = await phone.locator(`#wells tr[data-name="K-110"] ${cell}`).boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= 390, `${cell}: ${JSON.stringify(box)}`);
    }
    if (docs) await phone.screenshot({ path: join(docs, "wells-phone.png") });
    // Back from a well lands where the list was left.
    await phone.evaluate(() => window.scrollTo(0, 500));
    await phone.waitForFunction(() => window.scrollY === 500);
    // (a click of the page's own, which scrolls nothing first)
    await Promise.all([phone.waitForURL(/\/wells\/K-117/),
                       phone.evaluate(() => document.querySelector('#wells tr[data-name="K-117"] td.status').click())]);
    await phone.waitForSelector("#well[data-ready='1']");
    await phone.goBack();
    await phone.waitForSelector("body[data-ready='1']");
    assert.equal(await phone.evaluate(() => window.scrollY), 500);
    await phone.goto(made.url + "/wells/K-114");
    await phone.waitForSelector("#well[data-ready='1']");
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth) <= 390);
    await phone.close();
    assert.deepEqual(errors, []);
  } finally {
    await made.stop();
  }
});
