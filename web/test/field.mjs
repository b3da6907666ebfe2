// A viewer under test: a working folder made by serve_make_field (SQLite,
// or PostgreSQL when TERVOLIN_FIELD_BACKEND=postgres), or with
// { byCommand: true } by the tervolin command as a user makes one (init,
// wells import of the sample field, a simulated day, ingest: cards with
// their pump cards; SQLite), or with { story: true } six days of it with a
// silent well, wells that flip and a gas-locked well; and `tervolin serve`
// running in it on a free loopback port (args are more options of serve).
// stop() sends SIGINT, as Ctrl-C does, and resolves with the exit code;
// stop("SIGTERM") sends that. serverPid() is the server's own process
// (under timeout(1)).
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import net from "node:net";

function need(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the test runs from CTest)`);
  return value;
}

function makeFieldByCommand(dir, story) {
  const run = (...args) => execFileSync(need("TERVOLIN_BIN"), ["-C", dir, ...args], { stdio: ["ignore", "pipe", "inherit"] });
  run("init");
  run("wells", "import", need("TERVOLIN_SAMPLE_WELLS"));
  if (!story) {
    run("simulate", "--days", "1", "--cards-per-day", "24", "--seed", "7", "-o", "day.cap");
    run("ingest", "--quiet", "day.cap");
    return;
  }
  // Six days of a card every two hours, seeds 7 and 33 by turns: a well's
  // condition follows its seed, so K-107 and K-114 flip between full and
  // gas lock from day to day and K-110 is gas-locked on both; the last day
  // leaves out the last well of GT.cfg, K-120, which falls silent.
  const files = [];
  for (let day = 1; day <= 6; day++) {
    const file = `day${day}.cap`;
    const wells = day === 6 ? ["--wells", "19"] : [];
    run("simulate", "--days", "1", "--cards-per-day", "12", "--seed", day % 2 ? "7" : "33",
        "--start", `2026-12-0${day}`, ...wells, "-o", file);
    files.push(file);
  }
  run("ingest", "--quiet", ...files);
}

export async function startViewer({ byCommand = false, story = false, args: serveArgs = [] } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "tervolin-serve-"));
  if (byCommand || story) {
    makeFieldByCommand(dir, story);
  } else {
    const args = [dir];
    if (process.env.TERVOLIN_FIELD_BACKEND === "postgres") args.push("--postgres");
    execFileSync(need("TERVOLIN_MAKE_FIELD_BIN"), args, { stdio: ["ignore", "pipe", "inherit"] });
  }
  // Under timeout(1), so that the server ends by itself even when this
  // process is killed before it could stop it; timeout passes SIGINT on.
  // --foreground: otherwise timeout sends the signal to the server and
  // again to its process group, and on a loaded machine the second one
  // can arrive after the server has stopped and restored its signal mask,
  // ending it by SIGINT instead of its exit code.
  const child = spawn("timeout", ["--foreground", "-s", "INT", "600", need("TERVOLIN_BIN"), "serve", "--port", "0", ...serveArgs],
                      { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  process.on("exit", () => child.kill("SIGINT"));
  let log = "";
  child.stderr.on("data", (d) => (log += d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the viewer did not start: " + out + log)), 15000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${m[1]}`);
      }
    });
    child.on("exit", () => reject(new Error("the viewer ended: " + out + log)));
  });
  return {
    url,
    dir,
    log: () => log,
    serverPid: () => Number(readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, "utf8").trim().split(/\s+/)[0]),
    async stop(signal = "SIGINT") {
      child.kill(signal);
      const code = await exited;
      rmSync(dir, { recursive: true, force: true });
      return code;
    },
  };
}

// Sends raw bytes and resolves with the status code of the answer (0 when
// the server closed without one).
export function rawRequest(url, bytes) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    let answer = "";
    socket.setTimeout(10000, () => socket.destroy(new Error("no answer")));
    socket.on("connect", () => socket.write(bytes));
    socket.on("data", (d) => {
      answer += d;
      const m = answer.match(/^HTTP\/1\.[01] (\d{3})/);
      if (m && answer.includes("\r\n\r\n")) {
        socket.destroy();
        resolve(Number(m[1]));
      }
    });
    socket.on("close", () => resolve(0));
    socket.on("error", reject);
  });
}

// Wells in the order they need attention: the most severe status first,
// then the larger share of the window in it, then the lowest fillage of
// the newest card (wells without one after), then by name.
export function attentionOrder(wells) {
  const share = (w) => (w.window_cards > 0 ? w.status_count / w.window_cards : 0);
  const fill = (w) => (w.last && w.last.fillage !== null ? w.last.fillage : 2);
  return [...wells]
    .sort((a, b) => b.status_severity - a.status_severity || share(b) - share(a) || fill(a) - fill(b) ||
                    (a.well < b.well ? -1 : a.well > b.well ? 1 : 0))
    .map((w) => w.well);
}

// The keys every well of /api/wells carries for its status.
export const statusKeys = ["status", "status_count", "window_cards", "status_since", "last_card_time",
                           "last_card_age_s", "confidence"];

// The contrast ratio of two CSS colours "rgb(r, g, b)" (WCAG relative luminance).
export function contrast(a, b) {
  const lum = (text) => {
    const [r, g, bl] = text.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}
