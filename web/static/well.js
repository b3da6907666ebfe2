// The well page: the timeline of every card of the period (one dot per
// card, coloured by condition; a click selects that card), the trends,
// and the selected card drawn over the reference card kept in this browser.
// The period's cards come with the page (#cards-data); a card's points
// are fetched when it is selected.
"use strict";
(function () {
  const main = document.getElementById("well");
  const well = main.dataset.well;
  const api = "/api/wells/" + encodeURIComponent(well) + "/cards";
  const image = document.getElementById("card-image");
  const timelineBox = document.getElementById("timeline");
  const valueChoice = document.getElementById("timeline-value");
  const referenceKey = "tervolin.reference." + well;
  // Dot colours by the severity the server gives each condition (as in the stylesheet).
  const severityColours = ["#2f9e44", "#868e96", "#f08c00", "#e8590c", "#c92a2a"];
  const colourOf = (severity) => severityColours[Math.min(Math.max(severity, 0), 4)];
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

  function showFigures(card) {
    const values = {
      time: card.time, stroke_m: fmt(card.stroke_m, 2), rate_spm: fmt(card.rate_spm, 2),
      max_load_kn: fmt(card.max_load_kn, 2), min_load_kn: fmt(card.min_load_kn, 2),
      theoretical_m3d: fmt(card.theoretical_m3d, 2), production_m3d: fmt(card.production_m3d, 2),
      efficiency: card.efficiency === null ? "" : fmt(card.efficiency * 100, 1) + " %",
      fillage: card.fillage === null ? "" : fmt(card.fillage * 100, 1) + " %",
    };
    for (const dd of document.querySelectorAll("#figures dd")) {
      if (dd.dataset.key === "condition") {
        const badge = document.createElement("span");
        badge.className = "condition sev" + card.severity;
        badge.dataset.condition = card.condition;
        badge.textContent = card.condition.replaceAll("_", " ");
        dd.replaceChildren(badge);
      } else {
        dd.textContent = values[dd.dataset.key] ?? "";
      }
    }
  }

  function reference() {
    try { return JSON.parse(localStorage.getItem(referenceKey)); } catch { return null; }
  }

  function drawOverlay() {
    const canvas = document.getElementById("overlay");
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const ref = reference();
    document.getElementById("reference-label").textContent =
      ref ? "Reference: " + ref.time + " (dashed)" : "No reference card kept.";
    const shown = [ref, selected].filter((c) => c && c.surface && c.surface.length);
    if (!shown.length) return;
    let x1 = 0, y0 = Infinity, y1 = -Infinity;
    for (const c of shown) for (const [p, l] of c.surface) { x1 = Math.max(x1, p); y0 = Math.min(y0, l); y1 = Math.max(y1, l); }
    if (!(y1 > y0)) y1 = y0 + 1;
    const pad = 12, w = canvas.width - 2 * pad, h = canvas.height - 2 * pad;
    const sx = (p) => pad + (x1 > 0 ? p / x1 : 0) * w, sy = (l) => pad + h - ((l - y0) / (y1 - y0)) * h;
    const trace = (c, colour, dash) => {
      ctx.beginPath();
      ctx.setLineDash(dash);
      ctx.strokeStyle = colour;
      ctx.lineWidth = 1.6;
      c.surface.forEach(([p, l], i) => (i ? ctx.lineTo(sx(p), sy(l)) : ctx.moveTo(sx(p), sy(l))));
      ctx.closePath();
      ctx.stroke();
    };
    if (ref && ref.surface) trace(ref, "#e8590c", [5, 4]);
    if (selected && selected.surface) trace(selected, "#1f77b4", []);
  }

  async function select(time) {
    const response = await fetch(api + "/" + encodeURIComponent(inPath(time)));
    if (!response.ok) return;
    selected = await response.json();
    main.dataset.selected = selected.time;
    if (image) {
      image.src = "/wells/" + encodeURIComponent(well) + "/cards/" + inPath(selected.time) + ".png";
      image.alt = "card of " + well + " at " + selected.time;
    }
    showFigures(selected);
    drawOverlay();
    const url = new URL(window.location.href);
    url.searchParams.set("card", selected.time);
    history.replaceState(null, "", url);
    if (timeline) timeline.redraw(false);
  }

  // The conditions of the period's cards, most severe first: one series
  // each, so each colour is a series of its own.
  function conditions() {
    const severity = new Map(cards.map((c) => [c.condition, c.severity]));
    return [...severity].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  }

  function timelineData(key, shown) {
    const xs = cards.map((c) => seconds(c.time));
    const value = (c) => (key === "production_m3d" ? c[key] : percent(c[key]));
    const series = shown.map(([cond]) => cards.map((c) => (c.condition === cond ? value(c) : null)));
    return [xs, ...series];
  }

  const axisLabels = { fillage: "fillage, %", efficiency: "efficiency, %", production_m3d: "production, m³/d" };

  function drawTimeline() {
    const key = valueChoice.value;
    const shown = conditions();
    const opts = {
      width: width(timelineBox), height: 220, tzDate: utc,
      cursor: { points: { size: 10 } },
      legend: { show: true },
      // Shares in percent on a fixed scale, so a steady 100 % sits at the top.
      scales: { x: { time: true }, y: key === "production_m3d" ? {} : { range: [0, 110] } },
      axes: [timeAxis, { label: axisLabels[key], size: 60 }],
      series: [timeSeries, ...shown.map(([cond, severity]) => ({
        label: cond.replaceAll("_", " "), stroke: colourOf(severity), fill: colourOf(severity),
        paths: () => null,
        points: { show: true, size: 7, fill: colourOf(severity), stroke: colourOf(severity) },
      }))],
      hooks: {
        draw: [(u) => {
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

  function drawTrends() {
    const box = document.getElementById("trends");
    const xs = cards.map((c) => seconds(c.time));
    box.textContent = "";
    new uPlot({
      width: width(box), height: 240, tzDate: utc,
      scales: { x: { time: true }, m3d: {}, pct: { range: [0, 110] } },
      axes: [timeAxis, { scale: "m3d", label: "m³/d", size: 60 },
             { scale: "pct", label: "%", side: 1, grid: { show: false } }],
      series: [timeSeries,
        { label: "production, m³/d", scale: "m3d", stroke: "#1f77b4", width: 1.5, points: { show: false } },
        { label: "theoretical, m³/d", scale: "m3d", stroke: "#9aa3ad", width: 1, dash: [4, 3], points: { show: false } },
        { label: "efficiency, %", scale: "pct", stroke: "#2f9e44", width: 1.5, points: { show: false } },
        { label: "fillage, %", scale: "pct", stroke: "#ae3ec9", width: 1.5, points: { show: false } }],
    }, [xs, cards.map((c) => c.production_m3d), cards.map((c) => c.theoretical_m3d),
        cards.map((c) => percent(c.efficiency)), cards.map((c) => percent(c.fillage))], box);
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

  // For the browser test: where dot i is on the page (the plot is a canvas).
  window.tervolinViewer = {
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
    main.dataset.ready = "1";
  })();
})();
