// The wells page: the text filter, and a click anywhere on a row opens the well.
"use strict";
(function () {
  const filter = document.getElementById("filter");
  const rows = Array.from(document.querySelectorAll("#wells tbody tr"));
  filter.addEventListener("input", () => {
    const text = filter.value.trim().toLowerCase();
    for (const row of rows) row.hidden = text !== "" && !row.textContent.toLowerCase().includes(text);
  });
  for (const row of rows) {
    row.addEventListener("click", (event) => {
      if (event.target.closest("a")) return;
      window.location.href = row.dataset.href;
    });
  }
})();
