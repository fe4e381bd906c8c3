// The page around the program: checks the browser, loads the program, the archive and the music
// with a progress bar, writes the data into the program's file system, and runs the program.
// The program shows its setup form in #setup and the show on #canvas; when it ends (the music
// ends, or Escape), the page comes back with "Watch again".
//
// The URL may add program arguments, as on a command line: ?args=--no-setup%20--size%20640x480.
// The deterministic frame mode is the program's capture: ?args=--capture%20frames/%20--frames%2012,32.5
// hands the chosen frames to window.quen.captured instead of files.
//
// window.quen is the page's state, for a viewer's console and for the tests:
//   phase: "checking" | "unsupported" | "loading" | "running" | "ended" | "failed"
//   exitCode, log (the program's output lines), captured {frameIndex: {width, height, pixels}},
//   frameTimes (performance.now() as each captured frame reached the page),
//   readFile(path) (text of a file the program wrote, e.g. a --trace or --dump-scene file),
//   mouse {x, y, at} (set by the program: the client position of the last mouse event the show
//   got, and at, the event's "clientX,clientY" on the page).
"use strict";

(() => {
  const quen = (window.quen = { phase: "checking", exitCode: null, log: [], captured: {}, runs: 0 });
  const $ = (id) => document.getElementById(id);
  const data = ["quenmere.wasm", "Quenmere.krr", "Quenmere.ogg", "DejaVuSans.ttf"];
  let files = null; // name -> Uint8Array, kept for the next run
  let program = null;
  // ?nokeep: the frames of the deterministic mode are counted and timed, not kept (benchmarks).
  const keepFrames = !new URLSearchParams(location.search).has("nokeep");

  function say(text) {
    $("message").textContent = text;
    $("message").hidden = false;
  }

  function unsupported() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
      return "This browser cannot run WebAssembly, which the show is built as. Please open the page in a current browser.";
    const probe = document.createElement("canvas");
    if (!probe.getContext("webgl2"))
      return "This browser has no WebGL 2 (or it is turned off), which the show draws with. Please open the page in a current browser with hardware acceleration or WebGL turned on.";
    return null;
  }

  // Every file, read as it arrives, so the bar moves with the bytes.
  async function loadFiles() {
    const responses = await Promise.all(
      data.map(async (name) => {
        const response = await fetch(name);
        if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
        return response;
      }),
    );
    const sizes = responses.map((r) => Number(r.headers.get("Content-Length")) || 0);
    const total = sizes.reduce((a, b) => a + b, 0);
    let loaded = 0;
    const update = () => {
      $("progress").value = total ? loaded / total : 0;
      $("progress-text").textContent = `Loading… ${(loaded / 1048576).toFixed(1)} of ${(total / 1048576).toFixed(1)} MB`;
    };
    const bodies = await Promise.all(
      responses.map(async (response) => {
        const reader = response.body.getReader();
        const chunks = [];
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          chunks.push(value);
          loaded += value.length;
          update();
        }
        const bytes = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
        let at = 0;
        for (const c of chunks) {
          bytes.set(c, at);
          at += c.length;
        }
        return bytes;
      }),
    );
    return Object.fromEntries(data.map((name, i) => [name, bodies[i]]));
  }

  function argumentsFromUrl() {
    const params = new URLSearchParams(location.search);
    const args = (params.get("args") || "").split(/\s+/).filter(Boolean);
    if (params.has("trace")) args.push("--trace", "/quen-trace.log");
    return args;
  }

  function ended(code) {
    quen.exitCode = code;
    quen.phase = code === 0 ? "ended" : "failed";
    document.body.classList.remove("showing");
    $("canvas").hidden = true;
    $("setup").hidden = true;
    $("again").hidden = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  async function run() {
    quen.phase = "running";
    quen.exitCode = null;
    quen.captured = {};
    quen.frameTimes = [];
    quen.runs += 1;
    $("again").hidden = true;
    $("setup").hidden = false;
    const canvas = $("canvas");
    const line = (text) => {
      quen.log.push(text);
      console.log(text);
    };
    program = await createQuenmere({
      canvas,
      wasmBinary: files["quenmere.wasm"],
      quenFiles: files,
      print: line,
      printErr: line,
      quenShowStarted: () => {
        // The window's canvas may be a fresh one (a new WebGL context for a second run).
        $("setup").hidden = true;
        $("canvas").hidden = false;
        document.body.classList.add("showing");
        $("canvas").focus();
      },
      quenCaptureFrame: (index, width, height, pixels) => {
        quen.frameTimes.push(performance.now());
        if (keepFrames) quen.captured[index] = { width, height, pixels };
      },
      onAbort: (what) => {
        say(`The show stopped: ${what}`);
        ended(1);
      },
    });
    for (const name of ["Quenmere.krr", "Quenmere.ogg", "DejaVuSans.ttf"]) program.FS.writeFile(`/${name}`, files[name]);
    program.FS.chdir("/");
    let code;
    try {
      code = await callMain(program, ["quenmere", ...argumentsFromUrl()]);
    } catch (e) {
      // exit() from inside the program arrives as its status; anything else is a fault.
      if (e && e.name === "ExitStatus") code = e.status;
      else {
        say(`The show stopped: ${e && e.message ? e.message : e}`);
        code = 1;
      }
    }
    ended(code);
  }

  // main(argc, argv) as an asynchronous call: the program yields to the browser between frames,
  // and the promise settles when main has returned.
  function callMain(m, args) {
    const pointers = args.map((a) => {
      const size = m.lengthBytesUTF8(a) + 1;
      const p = m._malloc(size);
      m.stringToUTF8(a, p, size);
      return p;
    });
    const argv = m._malloc(4 * (args.length + 1));
    pointers.forEach((p, i) => m.setValue(argv + 4 * i, p, "i32"));
    m.setValue(argv + 4 * args.length, 0, "i32");
    return m.ccall("main", "number", ["number", "number"], [args.length, argv], { async: true });
  }

  quen.readFile = (path) => {
    try {
      return program ? new TextDecoder().decode(program.FS.readFile(path)) : null;
    } catch (e) {
      return null;
    }
  };
  // Frame pixels as base64, so a test can take them out of the page quickly.
  quen.capturedBase64 = (index) => {
    const frame = quen.captured[index];
    if (!frame) return null;
    let text = "";
    for (let i = 0; i < frame.pixels.length; i += 0x8000)
      text += String.fromCharCode.apply(null, frame.pixels.subarray(i, i + 0x8000));
    return { width: frame.width, height: frame.height, base64: btoa(text) };
  };

  async function start() {
    const why = unsupported();
    if (why) {
      quen.phase = "unsupported";
      $("loading").hidden = true;
      say(why);
      return;
    }
    quen.phase = "loading";
    try {
      [files] = await Promise.all([loadFiles(), QuenBridge.ready()]);
    } catch (e) {
      quen.phase = "failed";
      say(`The show could not be loaded: ${e.message}`);
      return;
    }
    $("loading").hidden = true;
    $("again").addEventListener("click", () => run());
    await run();
  }

  start();
})();
