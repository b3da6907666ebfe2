// The well page: the timeline of every card of the period (one mark per
// card, its shape and colour by condition; a click selects that card),
// previous/next (buttons and the arrow keys), the events (a click selects
// the card), the trends, and the selected card's surface and pump cards
// drawn over the reference card kept in this browser. The period's cards
// come with the page (#cards-data); a card's points are fetched when it is
// selected. The selected card stays in the address (?card=).
"use strict";
(function () {
  const main = document.getElementById("well");
  const well = main.dataset.well;
  const api = "/api/wells/" + encodeURIComponent(well) + "/cards";
  const image = document.getElementById("card-image");
  const timelineBox = document.getElementById("timeline");
  const valueChoice = document.getElementById("timeline-value");
  const referenceKey = "tervolin.reference." + well;
  // Mark colours and shapes by the severity the server gives each
  // condition (as in the stylesheet): each colour at least 3:1 on white,
  // each severity its own shape.
  const severityColours = ["#2b8a3e", "#5c6670", "#b35c00", "#7b2cbf", "#c92a2a"];
  const severityShapes = ["●", "◇", "▲", "◆", "■"];
  const clampSeverity = (severity) => Math.min(Math.max(severity, 0), 4);
  const colourOf = (severity) => severityColours[clampSeverity(severity)];
  const shapeOf = (severity) => severityShapes[clampSeverity(severity)];
  const percent = (share) => (share === null || share === undefined ? null : share * 100);
  let cards = [];
  let selected = null; // {time, surface, ...} of the shown card
  let timeline = null;

  const seconds = (time) => Date.parse(time.replace(" ", "T") + "Z") / 1000;
  const inPath = (time) => time.replace(" ", "T");
  const utc = (ts) => uPlot.tzDate(new Date(ts * 1000), "Etc/UTC");
  // Card times are the field's own clock: shown as stored, 24-hour.
  const two = (n) => String(n).padStart(2, "0");
  const stamp = (ts, withDay) => {
    const d = new Date(ts * 1000);
    const day = `${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}`;
    const time = `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
    return withDay ? `${day} ${time}` : time;
  };
  // Hours on the axis; the day below the first and wherever a new day begins.
  const timeAxis = {
    values: (u, splits) => splits.map((ts, i) => {
      const day = (t) => new Date(t * 1000).getUTCDate();
      const first = i === 0 || day(splits[i - 1]) !== day(ts);
      return first ? stamp(ts, false) + "\n" + stamp(ts, true).slice(0, 5) : stamp(ts, false);
    }),
  };
  const timeSeries = { label: "time", value: (u, ts) => (ts === null ? "--" : stamp(ts, true)) };
  const width = (box) => Math.max(320, box.clientWidth - 12);

  function fmt(value, digits) {
    return value === null || value === undefined || !isFinite(value) ? "" : value.toFixed(digits);
  }

  const m3d = (value) => fmt(value, 2);
  const pct = (share) => (share === null || share === undefined ? "" : fmt(share * 100, 1) + " %");

  function badge(card) {
    const span = document.createElement("span");
    span.className = "condition sev" + card.severity;
    span.dataset.condition = card.condition;
    const shape = document.createElement("span");
    shape.className = "shape";
    shape.setAttribute("aria-hidden", "true");
    shape.textContent = shapeOf(card.severity);
    span.append(shape, card.condition_label);
    return span;
  }

  // The stored call with what decided it: runner-up, also present, the
  // incomplete-fill family, the rods against the card, the figures of the
  // record the card doubts, and the measurements (✓ speaks for the
  // condition named).
  function showDiagnosis(d) {
    const box = document.getElementById("diagnosis");
    if (!box) return;
    box.hidden = !d;
    if (!d) return;
    const words = [`Stored call: ${d.condition_label} (${fmt(d.confidence, 2)})`];
    if (d.stale) words.push("stored by an earlier analysis, which read the card otherwise: reanalyse the card to see what decides it");
    if (!d.stale && (d.runner_up !== "unknown" || d.runner_up_confidence > 0)) words.push(`runner-up ${d.runner_up_label} (${fmt(d.runner_up_confidence, 2)})`);
    if (d.also_present.length) words.push("also " + d.also_present.join(", "));
    const fill = d.incomplete_fill;
    if (fill && fill.score >= 0.3) words.push(`incomplete fill ${fmt(fill.score, 2)}: fluid pound ${fmt(fill.fluid_pound, 2)}, gas interference ${fmt(fill.gas_interference, 2)}`);
    const rods = d.rod_check;
    if (rods && rods.fitted) words.push(`rods fitted to the card: ${fmt(rods.weight_kN, 1)} kN (assumed ${fmt(rods.assumed_weight_kN, 1)}), ${fmt(rods.stiffness_kN_per_m, 1)} kN/m (assumed ${fmt(rods.assumed_stiffness_kN_per_m, 1)})`);
    if (rods && rods.parted_depth_m > 0) words.push(`the string hangs ${fmt(rods.card_weight_kN, 1)} kN: parted at about ${fmt(rods.parted_depth_m, 0)} m`);
    for (const x of d.doubts || []) words.push(`doubt: ${x.name.replaceAll("_", " ")}: the card asks ${fmt(x.card_value, 1)} ${x.unit}, the record gives ${fmt(x.record_value, 1)} ${x.unit}`);
    document.getElementById("runner-up").textContent = words.join("; ") + ".";
    const rows = d.evidence.map((e) => {
      const tr = document.createElement("tr");
      for (const [text, cls] of [[e.name.replaceAll("_", " ") + (e.unit ? ` (${e.unit})` : ""), ""],
                                 [fmt(e.value, 3), "num"], [fmt(e.threshold, 3), "num"],
                                 [(e.supports ? "✓ " : "✗ ") + e.condition_label, ""]]) {
        const td = document.createElement("td");
        td.textContent = text;
        if (cls) td.className = cls;
        tr.append(td);
      }
      return tr;
    });
    box.querySelector("tbody").replaceChildren(...rows);
  }

  // As the server writes them (pages.cc): m³/d with 2 decimals, shares in
  // percent with 1, confidence with 2.
  function showFigures(card) {
    const fromPump = card.production_source === "pump";
    const values = {
      time: card.time, confidence: fmt(card.confidence, 2), fillage: pct(card.fillage),
      theoretical_m3_per_day: card.analysed ? m3d(card.theoretical_m3_per_day) : "",
      displacement_m3_per_day: m3d(card.displacement_m3_per_day),
      likely_efficiency: pct(card.likely_efficiency), fluid_load_kN: fmt(card.fluid_load_kN, 2),
      stroke_m: fmt(card.stroke_m, 2), rate_spm: fmt(card.rate_spm, 2),
      max_load_kN: fmt(card.max_load_kN, 2), min_load_kN: fmt(card.min_load_kN, 2),
      card_area_kN_m: fmt(card.card_area_kN_m, 2),
    };
    document.getElementById("condition-note").textContent = card.note ?? "";
    showDiagnosis(card.diagnosis);
    for (const dd of document.querySelectorAll("#figures dd")) {
      const key = dd.dataset.key;
      if (key === "condition") {
        dd.replaceChildren(badge(card));
      } else if (key === "likely_production_m3_per_day") {
        const source = document.createElement("span");
        source.className = "source";
        source.textContent = fromPump ? "pump" : "surface card";
        dd.replaceChildren(...(card.analysed ? [m3d(card.likely_production_m3_per_day) + " ", source] : []));
      } else if (key === "production_m3_per_day") {
        const text = card.analysed ? m3d(card.production_m3_per_day) : "";
        if (fromPump) {
          const struck = document.createElement("s");
          struck.textContent = text;
          dd.replaceChildren(struck);
        } else {
          dd.textContent = text;
        }
      } else {
        dd.textContent = values[key] ?? "";
      }
    }
  }

  function reference() {
    try { return JSON.parse(localStorage.getItem(referenceKey)); } catch { return null; }
  }

  // A round step (1, 2 or 5 x 10^k) giving about n divisions of span.
  function roundStep(span, n) {
    const raw = span / n, power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5]) if (m * power >= raw) return m * power;
    return 10 * power;
  }

  // Surface (blue) and pump (red) cards of the selected card, solid, over
  // the reference's, dashed; kN against m, with axes.
  // A point as [position, load]: the API writes {position_m, load_kN}; a
  // reference kept by an older viewer holds pairs.
  const pair = (p) => (Array.isArray(p) ? p : [p.position_m, p.load_kN]);

  function drawOverlay() {
    const canvas = document.getElementById("overlay");
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const ref = reference();
    document.getElementById("reference-label").textContent =
      ref ? "Reference (dashed): " + ref.time : "No reference card kept.";
    // Without a reference the overlay would only draw the card the picture
    // beside it shows: it waits for one.
    canvas.hidden = !ref;
    if (!ref) return;
    const curves = [];
    for (const [card, dash] of [[ref, [5, 4]], [selected, []]]) {
      if (!card) continue;
      if (card.surface && card.surface.length) curves.push({ points: card.surface, colour: "#1f5fbf", dash });
      if (card.pump && card.pump.length) curves.push({ points: card.pump, colour: "#c92a2a", dash });
    }
    if (!curves.length) return;
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (const c of curves) for (const [p, l] of c.points.map(pair)) {
      x0 = Math.min(x0, p); x1 = Math.max(x1, p); y0 = Math.min(y0, l); y1 = Math.max(y1, l);
    }
    if (!(x1 > x0)) x1 = x0 + 1;
    if (!(y1 > y0)) y1 = y0 + 1;
    const xs = roundStep(x1 - x0, 5), ys = roundStep(y1 - y0, 5);
    x0 = Math.floor(x0 / xs) * xs; x1 = Math.ceil(x1 / xs) * xs;
    y0 = Math.floor(y0 / ys) * ys; y1 = Math.ceil(y1 / ys) * ys;
    const left = 44, right = 10, top = 16, bottom = 34;
    const w = canvas.width - left - right, h = canvas.height - top - bottom;
    const sx = (p) => left + ((p - x0) / (x1 - x0)) * w, sy = (l) => top + h - ((l - y0) / (y1 - y0)) * h;
    const digits = (step) => Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    ctx.font = "11px system-ui, sans-serif";
    ctx.fillStyle = "#333";
    ctx.strokeStyle = "#d5d9de";
    ctx.lineWidth = 1;
    ctx.setLineDash([]);
    ctx.textAlign = "center";
    for (let v = x0; v <= x1 + xs / 2; v += xs) {
      ctx.beginPath(); ctx.moveTo(sx(v), top); ctx.lineTo(sx(v), top + h); ctx.stroke();
      ctx.fillText(v.toFixed(digits(xs)), sx(v), top + h + 13);
    }
    ctx.textAlign = "right";
    for (let v = y0; v <= y1 + ys / 2; v += ys) {
      ctx.beginPath(); ctx.moveTo(left, sy(v)); ctx.lineTo(left + w, sy(v)); ctx.stroke();
      ctx.fillText(v.toFixed(digits(ys)), left - 4, sy(v) + 4);
    }
    ctx.strokeStyle = "#555";
    ctx.strokeRect(left, top, w, h);
    ctx.textAlign = "left";
    ctx.fillText("kN", 4, 11);
    ctx.textAlign = "right";
    ctx.fillText("position, m", left + w, top + h + 28);
    ctx.textAlign = "left";
    ctx.fillStyle = "#1f5fbf"; ctx.fillText("surface", left, top + h + 28);
    ctx.fillStyle = "#c92a2a"; ctx.fillText("pump", left + 52, top + h + 28);
    for (const c of curves) {
      ctx.beginPath();
      ctx.setLineDash(c.dash);
      ctx.strokeStyle = c.colour;
      ctx.lineWidth = 1.6;
      c.points.map(pair).forEach(([p, l], i) => (i ? ctx.lineTo(sx(p), sy(l)) : ctx.moveTo(sx(p), sy(l))));
      ctx.closePath();
      ctx.stroke();
    }
    ctx.setLineDash([]);
  }

  // The selected card's loading: a bar per taper (its share of the
  // Goodman range, the limit at 100 %), the well with its fluid level, the
  // net gearbox torque over the crank angle against the rating.
  const svgNs = "http://www.w3.org/2000/svg";
  function svg(tag, attrs, text) {
    const el = document.createElementNS(svgNs, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
    if (text !== undefined) el.textContent = text;
    return el;
  }
  let torqueChart = null;
  function showLoading(l) {
    const box = document.getElementById("loading");
    if (!box) return;
    box.hidden = !l;
    if (!l) return;
    // Rods.
    const bars = document.getElementById("rod-bars");
    const tapers = l.rods.tapers;
    const left = 200, width = 210, rowH = 26, scaleMax = Math.max(1.2, ...tapers.map((t) => t.goodman_loading));
    const x = (share) => left + width * Math.min(share, scaleMax) / scaleMax;
    const parts = [];
    tapers.forEach((t, i) => {
      const y = 6 + i * rowH;
      const colour = t.goodman_loading > 1 ? "#c92a2a" : t.goodman_loading > 0.75 ? "#d08700" : "#2f9e44";
      parts.push(svg("text", { x: 0, y: y + 14 }, `${i + 1}: ${fmt(t.diameter_mm, 1)} mm ${t.grade}${t.grade_assumed ? "?" : ""} from ${fmt(t.top_depth_m, 0)} m`));
      parts.push(svg("rect", { x: left, y, width, height: 18, fill: "#eef1f4" }));
      parts.push(svg("rect", { x: left, y, width: x(t.goodman_loading) - left, height: 18, fill: colour }));
      parts.push(svg("text", { x: left + 4, y: y + 14, fill: "#fff" }, `${fmt(t.goodman_loading * 100, 0)} %`));
    });
    const limitX = x(1);
    parts.push(svg("line", { x1: limitX, x2: limitX, y1: 2, y2: 8 + tapers.length * rowH, stroke: "#1d232a", "stroke-width": 2 }));
    parts.push(svg("text", { x: limitX - 14, y: 18 + tapers.length * rowH }, "100 %"));
    const barsH = 24 + Math.max(1, tapers.length) * rowH;
    bars.setAttribute("height", String(barsH));
    bars.setAttribute("viewBox", `0 0 440 ${barsH}`);
    bars.replaceChildren(...parts);
    const rodWords = [];
    if (l.rods.note) rodWords.push(l.rods.note);
    if (l.rods.bottom_in_compression) rodWords.push(`bottom in compression: ${fmt(l.rods.bottom_min_load_kN, 2)} kN over ${fmt(l.rods.compression_length_m, 0)} m above the pump`);
    tapers.forEach((t, i) => rodWords.push(`taper ${i + 1}: ${fmt(t.min_stress_MPa, 1)}–${fmt(t.max_stress_MPa, 1)} MPa, allowable ${fmt(t.allowable_stress_MPa, 1)} MPa`));
    document.getElementById("rods-note").textContent = rodWords.join("; ");
    // The well: surface at the top, the pump at the bottom, the liquid
    // over the pump to its level.
    const well = document.getElementById("fluid-level");
    const top = 20, bottom = 190, depth = tapers.length ? tapers.reduce((s, t) => s + t.length_m, 0) : 0;
    const shapes = [svg("rect", { x: 60, y: top, width: 40, height: bottom - top, fill: "#f6f7f9", stroke: "#5a6270" }),
                    svg("text", { x: 110, y: top + 4 }, "surface")];
    if (l.intake.known) {
      const pumpDepth = l.intake.depth_to_fluid_m + l.intake.fluid_level_above_pump_m;
      const levelY = top + (bottom - top) * (pumpDepth > 0 ? l.intake.depth_to_fluid_m / pumpDepth : 1);
      shapes.push(svg("rect", { x: 61, y: levelY, width: 38, height: bottom - levelY, fill: "#74c0fc" }));
      shapes.push(svg("line", { x1: 56, x2: 104, y1: levelY, y2: levelY, stroke: "#1f6fb4", "stroke-width": 2 }));
      shapes.push(svg("text", { x: 110, y: levelY + 4 }, `fluid ${fmt(l.intake.depth_to_fluid_m, 0)} m`));
      shapes.push(svg("text", { x: 110, y: bottom - 14 }, `${fmt(l.intake.fluid_level_above_pump_m, 0)} m over the pump`));
      shapes.push(svg("text", { x: 110, y: bottom + 2 }, `pump, Pi ${fmt(l.intake.intake_pressure_MPa, 2)} MPa`));
    } else {
      shapes.push(svg("text", { x: 110, y: bottom + 2 }, depth ? `pump, ${fmt(depth, 0)} m` : "pump"));
    }
    shapes.push(svg("rect", { x: 70, y: bottom - 8, width: 20, height: 10, fill: "#5a6270" }));
    well.replaceChildren(...shapes);
    document.getElementById("intake-note").textContent = l.intake.note;
    // Torque.
    const chartBox = document.getElementById("torque-chart");
    if (torqueChart) { torqueChart.destroy(); torqueChart = null; }
    chartBox.hidden = !l.torque.known;
    document.getElementById("torque-note").textContent =
      (l.torque.known ? `peak ${fmt(l.torque.peak_kNm, 1)} kN·m` +
        (l.torque.gearbox_rating_kNm > 0 ? ` (${fmt(l.torque.gearbox_loading * 100, 0)} % of ${fmt(l.torque.gearbox_rating_kNm, 1)})` : "") +
        `; ${l.torque.advice}. ` : "") + l.torque.note;
    if (l.torque.known) {
      const curve = [...l.torque.curve].sort((a, b) => a.crank_angle_deg - b.crank_angle_deg);
      const xs = curve.map((p) => p.crank_angle_deg);
      const rating = l.torque.gearbox_rating_kNm;
      const series = [{}, { label: "net, kN·m", stroke: "#1f6fb4", width: 2 },
                      { label: "rods", stroke: "#868e96", dash: [4, 3] },
                      { label: "counterbalance", stroke: "#d08700", dash: [4, 3] }];
      const data = [xs, curve.map((p) => p.net_kNm), curve.map((p) => p.rod_kNm), curve.map((p) => p.counterbalance_kNm)];
      if (rating > 0) {
        // The rating holds either way round.
        series.push({ label: "rating", stroke: "#c92a2a", width: 1.5 }, { label: "−rating", stroke: "#c92a2a", width: 1.5 });
        data.push(xs.map(() => rating), xs.map(() => -rating));
      }
      // As wide as the screen leaves, up to 420 px (a phone scrolls no sideways).
      const chartW = Math.max(200, Math.min(420, document.documentElement.clientWidth - 60));
      torqueChart = new uPlot({ width: chartW, height: 220, series, legend: { live: false },
                                scales: { x: { time: false } },
                                axes: [{ label: "crank angle, °" }, { label: "kN·m" }] }, data, chartBox);
    }
    // The permissible load over the stroke (upper on the upstroke, lower
    // on the downstroke) with the surface card, kN against m; the view is
    // the card's loads and half their range either side.
    const permissible = document.getElementById("permissible");
    const allowed = l.torque.known ? l.torque.permissible_load : [];
    permissible.hidden = !(allowed.length && selected && selected.surface && selected.surface.length);
    if (!permissible.hidden) {
      const card = selected.surface.map(pair);
      const loads = card.map(([, f]) => f), spots = card.map(([x]) => x);
      const span = Math.max(1, Math.max(...loads) - Math.min(...loads));
      const lo = Math.min(...loads) - span / 2, hi = Math.max(...loads) + span / 2;
      const x0 = Math.min(...spots), x1 = Math.max(x0 + 0.1, ...spots);
      const px = (x) => 40 + (x - x0) / (x1 - x0) * 370, py = (f) => 200 - (Math.min(hi, Math.max(lo, f)) - lo) / (hi - lo) * 190;
      const path = card.map(([x, f], i) => `${i ? "L" : "M"}${px(x).toFixed(1)},${py(f).toFixed(1)}`).join("") + "Z";
      const marks = [svg("rect", { x: 40, y: 10, width: 370, height: 190, fill: "none", stroke: "#5a6270" }),
                     svg("path", { d: path, fill: "none", stroke: "#1f5fbf", "stroke-width": 1.6 }),
                     svg("text", { x: 2, y: 16 }, `${fmt(hi, 0)} kN`), svg("text", { x: 2, y: 200 }, `${fmt(lo, 0)}`),
                     svg("text", { x: 380, y: 216 }, `${fmt(x1, 1)} m`)];
      for (const p of allowed) {
        if (p.load_kN < lo || p.load_kN > hi) continue;  // off the view: no limit near the card there
        marks.push(svg("circle", { cx: px(p.position_m), cy: py(p.load_kN), r: 1.8, fill: p.upper ? "#c92a2a" : "#d08700" }));
      }
      document.getElementById("permissible-load").replaceChildren(...marks);
    }
    // Power.
    const dl = document.getElementById("loading-figures");
    const rows = [["Polished rod power, kW", fmt(l.power.polished_rod_kW, 2)],
                  ["Pump power, kW", fmt(l.power.pump_kW, 2)],
                  ["Lift efficiency", pct(l.power.lift_efficiency)],
                  ["Highest rod loading", tapers.length ? pct(l.rods.highest_goodman_loading) : ""],
                  ["Rods' weight in air, kN", fmt(l.rods.weight_in_air_kN, 1)]];
    if (l.intake.known) rows.push(["Intake pressure, MPa", fmt(l.intake.intake_pressure_MPa, 2)]);
    dl.replaceChildren(...rows.flatMap(([k, v]) => {
      const dt = document.createElement("dt"), dd = document.createElement("dd");
      dt.textContent = k;
      dd.textContent = v;
      return [dt, dd];
    }));
  }

  const cardPath = (time, ext) => "/wells/" + encodeURIComponent(well) + "/cards/" + inPath(time) + "." + ext;
  const fileName = (time, ext) => well + " " + inPath(time).replaceAll(":", "-") + "." + ext;

  async function select(time) {
    const response = await fetch(api + "/" + encodeURIComponent(inPath(time)));
    if (!response.ok) return;
    selected = await response.json();
    main.dataset.selected = selected.time;
    if (image) {
      image.src = cardPath(selected.time, "png");
      image.alt = "card of " + well + " at " + selected.time;
    }
    for (const [id, ext] of [["png-link", "png"], ["csv-link", "csv"]]) {
      const link = document.getElementById(id);
      if (!link) continue;
      link.href = cardPath(selected.time, ext);
      link.download = fileName(selected.time, ext);
    }
    const i = cards.findIndex((c) => c.time === selected.time);
    const prev = document.getElementById("prev-card"), next = document.getElementById("next-card");
    if (prev) prev.disabled = i <= 0;
    if (next) next.disabled = i < 0 || i >= cards.length - 1;
    showFigures(selected);
    showLoading(selected.loading);
    drawOverlay();
    const url = new URL(window.location.href);
    url.searchParams.set("card", inPath(selected.time));
    history.replaceState(null, "", url);
    if (timeline) timeline.redraw(false);
  }

  // The card step cards from the selected one, if there is one.
  function step(by) {
    const i = selected ? cards.findIndex((c) => c.time === selected.time) : -1;
    const j = i + by;
    if (i >= 0 && j >= 0 && j < cards.length) select(cards[j].time);
  }

  // The conditions of the period's cards, most severe first: one series
  // each, so each colour is a series of its own.
  function conditions() {
    const severity = new Map(cards.map((c) => [c.condition, c.severity]));
    return [...severity].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  }

  function timelineData(key, shown) {
    const xs = cards.map((c) => seconds(c.time));
    const value = (c) => (key === "likely_production_m3_per_day" ? c[key] : percent(c[key]));
    const series = shown.map(([cond]) => cards.map((c) => (c.condition === cond ? value(c) : null)));
    return [xs, ...series];
  }

  const axisLabels = { fillage: "fillage, %", likely_efficiency: "efficiency, %", likely_production_m3_per_day: "production, m³/d" };

  // The period's ends, so that a stretch without cards shows as one.
  const periodScale = () => ({ time: true, range: () => [seconds(main.dataset.from), seconds(main.dataset.to)] });

  // One mark per card: the shape and colour of its condition's severity.
  function drawMarks(u, shown) {
    const ctx = u.ctx, r = 4.5 * devicePixelRatio;
    ctx.save();
    ctx.font = `${Math.round(11 * devicePixelRatio)}px system-ui, sans-serif`;
    for (let s = 1; s < u.series.length; s++) {
      if (!u.series[s].show) continue;
      const severity = shown[s - 1][1];
      ctx.fillStyle = ctx.strokeStyle = colourOf(severity);
      ctx.lineWidth = 1.5 * devicePixelRatio;
      const data = u.data[s];
      for (let i = 0; i < data.length; i++) {
        if (data[i] === null || data[i] === undefined) continue;
        const x = u.valToPos(u.data[0][i], "x", true), y = u.valToPos(data[i], "y", true);
        ctx.beginPath();
        switch (clampSeverity(severity)) {
          case 0: ctx.arc(x, y, r, 0, 2 * Math.PI); ctx.fill(); break;
          case 1: ctx.moveTo(x, y - r); ctx.lineTo(x + r, y); ctx.lineTo(x, y + r); ctx.lineTo(x - r, y); ctx.closePath(); ctx.stroke(); break;
          case 2: ctx.moveTo(x, y - r); ctx.lineTo(x + r, y + r * 0.8); ctx.lineTo(x - r, y + r * 0.8); ctx.closePath(); ctx.fill(); break;
          case 3: ctx.moveTo(x, y - r * 1.2); ctx.lineTo(x + r, y); ctx.lineTo(x, y + r * 1.2); ctx.lineTo(x - r, y); ctx.closePath(); ctx.fill(); break;
          default: ctx.rect(x - r * 0.9, y - r * 0.9, r * 1.8, r * 1.8); ctx.fill();
        }
      }
    }
    ctx.restore();
  }

  function drawTimeline() {
    const key = valueChoice.value;
    const shown = conditions();
    const labels = new Map(cards.map((c) => [c.condition, c.condition_label]));
    const opts = {
      width: width(timelineBox), height: 220, tzDate: utc,
      cursor: { points: { size: 10 } },
      legend: { show: true },
      // Shares in percent on a fixed scale, so a steady 100 % sits at the top.
      scales: { x: periodScale(), y: key === "likely_production_m3_per_day" ? {} : { range: [0, 110] } },
      axes: [timeAxis, { label: axisLabels[key], size: 60 }],
      series: [timeSeries, ...shown.map(([cond, severity]) => ({
        label: shapeOf(severity) + " " + labels.get(cond), stroke: colourOf(severity), fill: colourOf(severity),
        paths: () => null,
        points: { show: false },
      }))],
      hooks: {
        draw: [(u) => {
          drawMarks(u, shown);
          if (!selected) return;
          const i = cards.findIndex((c) => c.time === selected.time);
          if (i < 0) return;
          const x = u.valToPos(u.data[0][i], "x", true);
          u.ctx.save();
          u.ctx.strokeStyle = "#d9480f";
          u.ctx.lineWidth = 2 * devicePixelRatio;
          u.ctx.beginPath();
          u.ctx.moveTo(x, u.bbox.top);
          u.ctx.lineTo(x, u.bbox.top + u.bbox.height);
          u.ctx.stroke();
          u.ctx.restore();
        }],
      },
    };
    timelineBox.textContent = "";
    timeline = new uPlot(opts, timelineData(key, shown), timelineBox);
    timeline.over.addEventListener("click", () => {
      const i = timeline.cursor.idx;
      if (i !== null && i !== undefined && cards[i]) select(cards[i].time);
    });
    timelineBox.dataset.count = String(cards.length);
  }

  const line = (label, scale, stroke, extra = {}) =>
    ({ label, scale, stroke, width: 1.5, points: { show: false }, spanGaps: false, ...extra });

  // Lines broken where the cards are more than three usual intervals
  // apart (the median step), as `tervolin trend` breaks them: a null point
  // in each gap, which uPlot does not span.
  function withGaps(xs, columns) {
    const steps = xs.slice(1).map((x, i) => x - xs[i]).filter((d) => d > 0).sort((a, b) => a - b);
    if (steps.length === 0) return [xs, ...columns];
    const limit = 3 * steps[Math.floor(steps.length / 2)];
    const outX = [], outColumns = columns.map(() => []);
    for (let i = 0; i < xs.length; i++) {
      if (i > 0 && xs[i] - xs[i - 1] > limit) {
        outX.push((xs[i] + xs[i - 1]) / 2);
        outColumns.forEach((c) => c.push(null));
      }
      outX.push(xs[i]);
      columns.forEach((c, k) => outColumns[k].push(c[i]));
    }
    return [outX, ...outColumns];
  }

  function drawTrends() {
    const xs = cards.map((c) => seconds(c.time));
    const box = document.getElementById("trends");
    box.textContent = "";
    new uPlot({
      title: "Production and fillage", width: width(box), height: 240, tzDate: utc,
      scales: { x: periodScale(), m3d: {}, pct: { range: [0, 110] } },
      axes: [timeAxis, { scale: "m3d", label: "m³/d", size: 60 },
             { scale: "pct", label: "%", side: 1, grid: { show: false } }],
      series: [timeSeries,
        line("production, m³/d", "m3d", "#1f5fbf"),
        line("surface-card estimate, m³/d", "m3d", "#74a9e8", { dash: [2, 3] }),
        line("pump displacement, m³/d", "m3d", "#c92a2a", { width: 1.2 }),
        line("theoretical, m³/d", "m3d", "#9aa3ad", { width: 1, dash: [4, 3] }),
        line("efficiency, %", "pct", "#2b8a3e"),
        line("fillage, %", "pct", "#7b2cbf")],
    }, withGaps(xs, [cards.map((c) => c.likely_production_m3_per_day), cards.map((c) => c.production_m3_per_day),
        cards.map((c) => c.displacement_m3_per_day), cards.map((c) => c.theoretical_m3_per_day),
        cards.map((c) => percent(c.likely_efficiency)), cards.map((c) => percent(c.fillage))]), box);
    const loads = document.getElementById("load-trends");
    loads.textContent = "";
    new uPlot({
      title: "Loads and card area", width: width(loads), height: 240, tzDate: utc,
      scales: { x: periodScale(), kn: {}, area: {} },
      axes: [timeAxis, { scale: "kn", label: "kN", size: 60 },
             { scale: "area", label: "kN·m", side: 1, grid: { show: false }, size: 60 }],
      series: [timeSeries,
        line("peak load, kN", "kn", "#c92a2a"),
        line("minimum load, kN", "kn", "#1f5fbf"),
        line("fluid load, kN", "kn", "#b35c00"),
        line("card area, kN·m", "area", "#2b8a3e", { dash: [5, 3] })],
    }, withGaps(xs, [cards.map((c) => c.max_load_kN), cards.map((c) => c.min_load_kN),
        cards.map((c) => c.fluid_load_kN), cards.map((c) => c.card_area_kN_m)]), loads);
  }

  document.getElementById("keep-reference").addEventListener("click", () => {
    if (!selected) return;
    localStorage.setItem(referenceKey, JSON.stringify({ time: selected.time, surface: selected.surface }));
    drawOverlay();
  });
  document.getElementById("clear-reference").addEventListener("click", () => {
    localStorage.removeItem(referenceKey);
    drawOverlay();
  });
  valueChoice.addEventListener("change", drawTimeline);
  const prevButton = document.getElementById("prev-card"), nextButton = document.getElementById("next-card");
  if (prevButton) prevButton.addEventListener("click", () => step(-1));
  if (nextButton) nextButton.addEventListener("click", () => step(1));
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.target.closest("input, select, textarea")) return;
    if (event.key === "ArrowLeft") { event.preventDefault(); step(-1); }
    if (event.key === "ArrowRight") { event.preventDefault(); step(1); }
  });
  // An event of the period selects its card here; one outside it opens its page.
  const events = document.getElementById("events");
  if (events) {
    events.addEventListener("click", (event) => {
      const item = event.target.closest("li[data-card]");
      if (!item || !event.target.closest("a") || !cards.some((c) => c.time === item.dataset.card)) return;
      event.preventDefault();
      select(item.dataset.card);
      document.querySelector("section.selected").scrollIntoView({ behavior: "instant", block: "start" });
    });
  }

  // For the browser test: where dot i is on the page (the plot is a
  // canvas), and how many cards have their area for the trend.
  window.tervolinViewer = {
    cardsWithArea: () => cards.filter((c) => c.card_area_kN_m !== null && c.card_area_kN_m !== undefined).length,
    dotPosition(i) {
      const rect = timeline.over.getBoundingClientRect();
      return { x: rect.left + timeline.valToPos(timeline.data[0][i], "x"), y: rect.top + rect.height / 2 };
    },
  };

  (async () => {
    cards = JSON.parse(document.getElementById("cards-data").textContent).cards;
    drawTimeline();
    drawTrends();
    if (main.dataset.selected) await select(main.dataset.selected);
    else drawOverlay();
    // The card areas come with the list from the API (the page leaves them
    // out to come sooner).
    if (cards.length) {
      const range = `?from=${encodeURIComponent(main.dataset.from)}&to=${encodeURIComponent(main.dataset.to)}`;
      const response = await fetch(api + range);
      if (response.ok) {
        const areas = new Map((await response.json()).cards.map((c) => [c.time, c.card_area_kN_m]));
        for (const c of cards) c.card_area_kN_m = areas.get(c.time) ?? null;
        drawTrends();
      }
    }
    main.dataset.ready = "1";
  })();
})();
