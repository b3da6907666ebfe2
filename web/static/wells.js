// The wells page: the status chips and the text filter, the sort by a
// column, and a click anywhere on a row opens the well. The state lives in
// the address (?status=&q=&sort=), so Back, a reload and a shared link
// show the same rows: typing replaces the address, a chip or a sort adds
// a step to the history.
"use strict";
(function () {
  const filter = document.getElementById("filter");
  const body = document.querySelector("#wells tbody");
  const rows = Array.from(body.querySelectorAll("tr"));
  const chips = Array.from(document.querySelectorAll("#status-counts a"));
  const shown = document.getElementById("shown");

  const number = (text) => (text === "" || text === undefined ? null : Number(text));
  const byName = (a, b) => (a.dataset.name < b.dataset.name ? -1 : a.dataset.name > b.dataset.name ? 1 : 0);
  // Missing values last whichever the order.
  const byValue = (key, sign) => (a, b) => {
    const x = number(a.dataset[key]), y = number(b.dataset[key]);
    if (x === null || y === null) return (x === null) - (y === null) || byName(a, b);
    return sign * (x - y) || byName(a, b);
  };
  const sorts = {
    status: (a, b) => Number(a.dataset.rank) - Number(b.dataset.rank),
    name: byName,
    age: byValue("age", -1),
    fillage: byValue("fillage", 1),
    production: byValue("production", 1),
    // Most loaded first; the lowest fluid level (the pumped-off well) first.
    rods: byValue("rods", -1),
    gearbox: byValue("gearbox", -1),
    fluid: byValue("fluid", 1),
  };

  function state() {
    const params = new URL(window.location.href).searchParams;
    const sort = params.get("sort") || "status";
    return { status: params.get("status") || "", q: params.get("q") || "", sort: sorts[sort] ? sort : "status" };
  }

  function apply() {
    const s = state();
    filter.value = s.q;
    const text = s.q.trim().toLowerCase();
    let count = 0;
    for (const row of rows) {
      row.hidden = (s.status !== "" && row.dataset.status !== s.status) ||
                   (text !== "" && !row.textContent.toLowerCase().includes(text));
      if (!row.hidden) count++;
    }
    body.append(...[...rows].sort(sorts[s.sort]));
    for (const chip of chips) chip.setAttribute("aria-current", chip.dataset.status === s.status ? "true" : "false");
    for (const th of document.querySelectorAll("#wells th[data-sort]")) {
      const descending = ["age", "rods", "gearbox"].includes(s.sort);
      th.setAttribute("aria-sort", th.dataset.sort === s.sort ? (descending ? "descending" : "ascending") : "none");
    }
    shown.textContent = count === rows.length ? `${rows.length} wells` : `${count} of ${rows.length} wells`;
    document.body.dataset.ready = "1";
  }

  // The address with one value changed (empty values and defaults left out).
  function address(key, value) {
    const url = new URL(window.location.href);
    if (value === "" || (key === "sort" && value === "status")) url.searchParams.delete(key);
    else url.searchParams.set(key, value);
    return url;
  }

  filter.addEventListener("input", () => {
    history.replaceState(null, "", address("q", filter.value));
    apply();
  });
  for (const chip of chips) {
    chip.addEventListener("click", (event) => {
      event.preventDefault();
      history.pushState(null, "", address("status", chip.dataset.status));
      apply();
    });
  }
  for (const th of document.querySelectorAll("#wells th[data-sort]")) {
    th.querySelector("button").addEventListener("click", () => {
      history.pushState(null, "", address("sort", th.dataset.sort));
      apply();
    });
  }
  for (const row of rows) {
    row.addEventListener("click", (event) => {
      if (event.target.closest("a")) return;
      window.location.href = row.dataset.href;
    });
  }
  window.addEventListener("popstate", apply);
  // A page the browser kept (Back) may hold an old filter text: the address says.
  window.addEventListener("pageshow", apply);
  apply();
})();
