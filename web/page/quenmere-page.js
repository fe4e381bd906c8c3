// The page around the program: checks the browser, loads the program, the archive and the music
// with a progress bar, writes the data into the program's file system, and runs the program.
// The program shows its setup form in #setup and the show on #canvas; when it ends (the music
// ends, or Escape), the page comes back with "Watch again". Quit in the form shows nothing, so
// the page offers "Back to the setup" instead. Focus follows what appears: the form's Run, the
// canvas, then a message if there is one, else the button.
// Whatever fails on the way (a file missing or damaged, the program not starting, an abort, an
// uncaught exception) ends in a message naming it in #message and phase "failed".
//
// The build's manifest.json gives each file's size and content hash: the progress counts the
// bytes as read (after any decompression by the browser) against those sizes, and every file is
// asked for as NAME?v=HASH, so a cache never mixes files of two builds. The program is compiled
// as it arrives (the browser's streaming compiler), and the check for WebGL 2 (whose first
// context makes the browser start its renderer, a long moment in software) runs while the files
// come.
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
  let compiled = null; // Promise<WebAssembly.Module> of quenmere.wasm, kept for the next run
  let program = null;
  let runFault = null; // ends the current run with a message
  const describe = (e) => (e && e.message ? e.message : String(e));
  let watched = false; // this run has shown the show (on the canvas, or a captured frame)
  // ?nokeep: the frames of the deterministic mode are counted and timed, not kept (benchmarks).
  const keepFrames = !new URLSearchParams(location.search).has("nokeep");

  function say(text) {
    $("message").textContent = text;
    $("message").hidden = false;
    $("message").focus();
  }

  function noWebAssembly() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
      return "This browser cannot run WebAssembly, which the show is built as. Please open the page in a current browser.";
    return null;
  }

  function noWebGl2() {
    const probe = document.createElement("canvas");
    const gl = probe.getContext("webgl2");
    if (!gl)
      return "This browser has no WebGL 2 (or it is turned off), which the show draws with. Please open the page in a current browser with hardware acceleration or WebGL turned on.";
    // Let go at once rather than when collected: browsers allow a page only a few contexts.
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return null;
  }

  // A fault before or after the program: the page says what failed and stays as it is.
  function failed(text) {
    quen.phase = "failed";
    $("loading").hidden = true;
    say(text);
  }

  // A response that is there, or an error naming the file and why it is not.
  async function fetchFile(name, url, options) {
    let response;
    try {
      response = await fetch(url, options);
    } catch (e) {
      if (e && e.name === "AbortError") throw e;
      throw new Error(`${name}: ${describe(e)}`);
    }
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`.trim());
    return response;
  }

  // The build's list of the files' sizes and hashes, always asked of the server itself.
  async function loadManifest() {
    const response = await fetchFile("manifest.json", "manifest.json", { cache: "no-cache" });
    let manifest;
    try {
      manifest = await response.json();
    } catch (e) {
      throw new Error(`manifest.json: ${describe(e)}`);
    }
    for (const name of data) {
      const entry = manifest && manifest.files && manifest.files[name];
      if (!entry || !Number.isSafeInteger(entry.size) || entry.size < 0 || typeof entry.hash !== "string")
        throw new Error(`manifest.json does not give the size and hash of ${name}`);
    }
    return manifest.files;
  }

  // Every file, read as it arrives, so the bar moves with the bytes: the bytes as read, against
  // the sizes the build wrote, so text and bar agree however the host compresses. A file of
  // another size than the build's is refused (a damaged or mixed-up copy). quenmere.wasm goes to
  // the browser's compiler as it is read (compiled: its module, or why it is none, told when the
  // program is started). abort: stops the downloads (the first failure does too).
  function loadFiles(manifest, abort) {
    const total = data.reduce((sum, name) => sum + manifest[name].size, 0);
    let loaded = 0;
    const megabytes = (bytes) => (bytes / 1048576).toFixed(1);
    const update = () => {
      $("progress").value = total ? loaded / total : 1;
      $("progress-text").textContent = `Loading… ${megabytes(loaded)} of ${megabytes(total)} MB`;
    };
    update();
    // The program's bytes, as they are read, to the compiler; it fails when they do.
    let toCompiler = null;
    compiled = new Promise((resolve, reject) => {
      const stream = new ReadableStream({ start: (controller) => (toCompiler = controller) });
      const response = new Response(stream, { headers: { "Content-Type": "application/wasm" } });
      WebAssembly.compileStreaming(response).then(resolve, reject);
    });
    compiled.catch(() => {}); // told when the program is started, if the files have all come
    const load = async (name) => {
      const { size, hash } = manifest[name];
      const compiling = name === "quenmere.wasm" ? toCompiler : null;
      try {
        const response = await fetchFile(name, `${name}?v=${encodeURIComponent(hash)}`, { signal: abort.signal });
        const bytes = new Uint8Array(size);
        let at = 0;
        const reader = response.body.getReader();
        for (;;) {
          let chunk;
          try {
            chunk = await reader.read(); // fails when the connection breaks off
          } catch (e) {
            if (e && e.name === "AbortError") throw e;
            throw new Error(`${name}: ${describe(e)}`);
          }
          const { done, value } = chunk;
          if (done) break;
          if (at + value.length > size) throw new Error(`${name}: more than the ${size} bytes the build wrote`);
          bytes.set(value, at);
          if (compiling) compiling.enqueue(value.slice());
          at += value.length;
          loaded += value.length;
          update();
        }
        if (at !== size) throw new Error(`${name}: ${at} bytes where the build wrote ${size}`);
        if (compiling) compiling.close();
        return bytes;
      } catch (e) {
        // The compiler fails on what it has; erroring its stream instead would have Firefox
        // report the stream's error as uncaught. The page never runs that program.
        if (compiling) compiling.close();
        throw e;
      }
    };
    return (async () => {
      try {
        const bodies = await Promise.all(data.map(load));
        return Object.fromEntries(data.map((name, i) => [name, bodies[i]]));
      } catch (e) {
        abort.abort();
        throw e;
      }
    })();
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
    $("again").hidden = !watched;
    $("back").hidden = watched || code !== 0;
    // Focus goes to what appeared; while the canvas is still full screen the rest of the page
    // takes none, so again once full screen has ended.
    const focusShown = () => {
      const shown = ["message", "again", "back"].map($).find((e) => !e.hidden);
      if (shown) shown.focus();
    };
    focusShown();
    if (document.fullscreenElement) {
      document.addEventListener("fullscreenchange", focusShown, { once: true });
      document.exitFullscreen().catch(() => {});
    }
  }

  async function run() {
    quen.phase = "running";
    quen.exitCode = null;
    quen.captured = {};
    quen.frameTimes = [];
    quen.runs += 1;
    watched = false;
    $("again").hidden = true;
    $("back").hidden = true;
    $("message").hidden = true;
    $("setup").hidden = false;
    const canvas = $("canvas");
    const line = (text) => {
      quen.log.push(text);
      console.log(text);
    };
    // A fault of this run ends it once, with its message; a later word of the same fault (an
    // abort also rejects what was waiting) or of an earlier run changes nothing.
    const thisRun = quen.runs;
    let started = false;
    let lastError = "";
    const stopped = (text) => {
      if (quen.runs !== thisRun || quen.phase !== "running") return;
      say(text);
      ended(1);
    };
    const notStarted = (what) => `The program (quenmere.js, quenmere.wasm) could not start: ${what}`;
    // The program stops too: an exception in one of its callbacks leaves it going otherwise.
    runFault = (text) => {
      stopped(text);
      try {
        if (program) program.abort(text);
      } catch (e) {
        // abort() throws to unwind whatever called it; here nothing is left to unwind.
      }
    };
    // The module compiled as it came; instantiated for each run. Until it is, the program waits.
    let module;
    try {
      module = await compiled;
    } catch (e) {
      stopped(notStarted(describe(e)));
      return;
    }
    let instantiated = null;
    try {
      program = await createQuenmere({
        canvas,
        instantiateWasm: (imports, receive) => {
          instantiated = WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
          instantiated.catch((e) => runFault(notStarted(describe(e))));
          return {};
        },
        quenFiles: files,
        print: line,
        printErr: (text) => {
          lastError = text;
          line(text);
        },
        quenShowStarted: () => {
          watched = true;
          // The window's canvas may be a fresh one (a new WebGL context for a second run).
          $("setup").hidden = true;
          $("canvas").hidden = false;
          document.body.classList.add("showing");
          $("canvas").focus();
        },
        quenCaptureFrame: (index, width, height, pixels) => {
          watched = true;
          quen.frameTimes.push(performance.now());
          if (keepFrames) quen.captured[index] = { width, height, pixels };
        },
        onAbort: (what) => stopped(started ? `The show stopped: ${what}` : notStarted(what)),
      });
    } catch (e) {
      stopped(notStarted(describe(e)));
      return;
    }
    // A fault while the program was starting: it is not run.
    if (quen.runs !== thisRun || quen.phase !== "running") return;
    started = true;
    let code;
    try {
      for (const name of ["Quenmere.krr", "Quenmere.ogg", "DejaVuSans.ttf"]) program.FS.writeFile(`/${name}`, files[name]);
      program.FS.chdir("/");
      code = await callMain(program, ["quenmere", ...argumentsFromUrl()]);
    } catch (e) {
      // exit() from inside the program arrives as its status; anything else is a fault.
      if (e && e.name === "ExitStatus") code = e.status;
      else {
        stopped(`The show stopped: ${describe(e)}`);
        return;
      }
    }
    if (quen.runs !== thisRun || quen.phase !== "running") return;
    // A program that fails says why on stderr, and in #message when it shows a message box.
    if (code !== 0 && $("message").hidden)
      say(`The show stopped with status ${code}${lastError ? `: ${lastError}` : "."}`);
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

  // An exception nothing caught, or a promise nobody waited for that failed: during a run it ends
  // the run (the program cannot go on from the middle of a frame); before or after, the page
  // says so too, rather than staying as if nothing had happened.
  function uncaught(what) {
    if (quen.phase === "running" && runFault) runFault(`The show stopped: ${what}`);
    else if (quen.phase !== "unsupported" && quen.phase !== "failed") failed(`The page stopped: ${what}`);
  }
  window.addEventListener("error", (event) => uncaught(describe(event.error || event.message)));
  window.addEventListener("unhandledrejection", (event) => uncaught(describe(event.reason)));

  async function start() {
    const noWasm = noWebAssembly();
    if (noWasm) {
      quen.phase = "unsupported";
      $("loading").hidden = true;
      say(noWasm);
      return;
    }
    // The two scripts before this one: missing, or so damaged that they did not run.
    if (typeof QuenBridge !== "object" || !QuenBridge)
      return failed("The show could not be loaded: quenmere-bridge.js is missing or damaged.");
    if (typeof createQuenmere !== "function")
      return failed("The show could not be loaded: quenmere.js is missing or damaged.");
    // The files start coming (and the program compiling) before WebGL 2 is looked for, which
    // takes a while the first time; a browser without it then stops them.
    const abort = new AbortController();
    const bridgeReady = QuenBridge.ready().catch((e) => {
      throw new Error(`quenmere-bridge.js: ${describe(e)}`);
    });
    const manifest = loadManifest();
    const loading = Promise.all([manifest.then((m) => loadFiles(m, abort)), bridgeReady]);
    loading.catch(() => {}); // told below, once WebGL 2 is known to be there
    await manifest.catch(() => {}); // the files asked for meanwhile
    const noGl = noWebGl2();
    if (noGl) {
      abort.abort();
      quen.phase = "unsupported";
      $("loading").hidden = true;
      say(noGl);
      return;
    }
    quen.phase = "loading";
    try {
      [files] = await loading;
    } catch (e) {
      return failed(`The show could not be loaded: ${describe(e)}`);
    }
    $("loading").hidden = true;
    $("again").addEventListener("click", () => run());
    $("back").addEventListener("click", () => run());
    await run();
  }

  start().catch((e) => uncaught(describe(e)));
})();
