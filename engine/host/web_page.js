// The page's half of the browser host (run before the program starts): the canvas at the
// device's pixel ratio, fingers and the mouse, the safe area, visibility, the back button
// through the page's history, the phone's orientation, the camera track, the stored folders in
// IndexedDB, sharing and the page shown when the run ends. It calls the host's functions
// (web_host.h) between animation frames.

(function () {
  if (typeof window === 'undefined') return;  // a worker thread of the program: no page here
  var params = new URLSearchParams(location.search);
  var browserLanguage = (navigator.language || 'en').toLowerCase();
  var language = params.get('lang') || (browserLanguage.indexOf('ja') === 0 ? 'ja' : 'en');
  Module.ostrelleOptions = {
    language: language === 'ja' ? 'ja' : 'en',
    camera: params.get('camera') === 'synthetic' ? 'synthetic' : 'auto',
  };
  var canvas = document.getElementById('canvas');
  Module.canvas = canvas;
  var started = false;

  // ---- the canvas and the safe area ------------------------------------------------------

  var insetProbe = document.createElement('div');
  insetProbe.style.cssText =
    'position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
    'env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(insetProbe);

  function sizeCanvas() {
    var ratio = window.devicePixelRatio || 1;
    var rect = canvas.getBoundingClientRect();
    var width = Math.max(1, Math.round(rect.width * ratio));
    var height = Math.max(1, Math.round(rect.height * ratio));
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    var style = getComputedStyle(insetProbe);
    var px = function (v) { return (parseFloat(v) || 0) * ratio; };
    return [width, height, px(style.paddingLeft), px(style.paddingTop), px(style.paddingRight),
      px(style.paddingBottom)];
  }

  function resized() {
    var s = sizeCanvas();
    if (started) Module._ostrelle_web_resize(s[0], s[1], s[2], s[3], s[4], s[5]);
  }
  window.addEventListener('resize', resized);
  window.addEventListener('orientationchange', resized);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', resized);
  if (screen.orientation) screen.orientation.addEventListener('change', function () {
    resized();
    publishOrientation();
  });

  // ---- fingers and the mouse -------------------------------------------------------------

  function canvasPoint(clientX, clientY) {
    var rect = canvas.getBoundingClientRect();
    return [(clientX - rect.left) * canvas.width / Math.max(1, rect.width),
      (clientY - rect.top) * canvas.height / Math.max(1, rect.height)];
  }

  // Touch identifiers are the browser's; the app's fingers are small numbers, the first one
  // down 0 until every finger is lifted.
  var fingers = new Map();
  function fingerFor(identifier) {
    if (fingers.has(identifier)) return fingers.get(identifier);
    var used = new Set(fingers.values());
    var id = 0;
    while (used.has(id)) id++;
    fingers.set(identifier, id);
    return id;
  }
  // Without an orientation sensor one finger that starts on no control turns the view.
  var turnFinger = null, turnX = 0, turnY = 0;
  function touches(phase) {
    return function (e) {
      e.preventDefault();  // no mouse events made up from these touches, no scrolling
      firstGesture();
      for (var i = 0; i < e.changedTouches.length; i++) {
        var t = e.changedTouches[i];
        var p = canvasPoint(t.clientX, t.clientY);
        var id = fingerFor(t.identifier);
        if (started) Module._ostrelle_web_touch(id, phase, p[0], p[1]);
        if (phase === 0) {
          turnFinger = fingers.size === 1 && started && !sensorSeen &&
            !Module._ostrelle_web_over_control(p[0], p[1]) ? t.identifier : null;
        } else if (t.identifier === turnFinger && started && !sensorSeen) {
          Module._ostrelle_web_turn(t.clientX - turnX, t.clientY - turnY);
        }
        if (t.identifier === turnFinger) {
          turnX = t.clientX;
          turnY = t.clientY;
        }
        if (phase === 3) askOrientationOnStart(t.clientX, t.clientY);
        if (phase >= 3) {
          fingers.delete(t.identifier);
          if (t.identifier === turnFinger) turnFinger = null;
        }
      }
    };
  }
  var opts = { passive: false };
  canvas.addEventListener('touchstart', touches(0), opts);
  canvas.addEventListener('touchmove', touches(1), opts);
  canvas.addEventListener('touchend', touches(3), opts);
  canvas.addEventListener('touchcancel', touches(4), opts);

  var mouseDown = false, turning = false, lastX = 0, lastY = 0;
  canvas.addEventListener('mousedown', function (e) {
    firstGesture();
    if (e.button === 0 && fingers.size === 0) {
      mouseDown = true;
      var p = canvasPoint(e.clientX, e.clientY);
      if (started) Module._ostrelle_web_touch(0, 0, p[0], p[1]);
    } else if (e.button === 2) {
      turning = true;
    }
    lastX = e.clientX;
    lastY = e.clientY;
  });
  window.addEventListener('mousemove', function (e) {
    if (mouseDown) {
      var p = canvasPoint(e.clientX, e.clientY);
      if (started) Module._ostrelle_web_touch(0, 1, p[0], p[1]);
    }
    // Without an orientation sensor the right button turns the view, as on the desktop.
    if (turning && !sensorSeen && started) Module._ostrelle_web_turn(e.clientX - lastX, e.clientY - lastY);
    lastX = e.clientX;
    lastY = e.clientY;
  });
  window.addEventListener('mouseup', function (e) {
    if (e.button === 0 && mouseDown) {
      mouseDown = false;
      var p = canvasPoint(e.clientX, e.clientY);
      if (started) Module._ostrelle_web_touch(0, 3, p[0], p[1]);
      askOrientationOnStart(e.clientX, e.clientY);
    } else if (e.button === 2) {
      turning = false;
    }
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  window.addEventListener('blur', function () {
    if (mouseDown && started) Module._ostrelle_web_touch(0, 4, lastX, lastY);
    mouseDown = turning = false;
  });
  window.addEventListener('keydown', function (e) {
    if ((e.key === 'Escape' || e.key === 'Backspace') && !e.repeat && started) {
      e.preventDefault();
      Module._ostrelle_web_back();
    }
  });

  // The first tap: browsers start sound only from a gesture.
  var gestured = false;
  function firstGesture() {
    if (gestured) return;
    gestured = true;
    if (Module.ostrelleAudioStart) Module.ostrelleAudioStart();
  }

  // ---- back through the page's history -------------------------------------------------

  function guardHistory() {
    history.pushState({ ostrelle: true }, '');
  }
  window.addEventListener('popstate', function () {
    if (!started) return;
    Module._ostrelle_web_back();
    guardHistory();  // the next back reaches the app too
  });

  // ---- visibility ------------------------------------------------------------------------

  document.addEventListener('visibilitychange', function () {
    wakeLock.visibility();
    if (!started) return;
    Module._ostrelle_web_visibility(document.hidden ? 1 : 0);
    Module.ostrelleCamera.visibility(document.hidden);
  });

  // ---- the screen kept on ----------------------------------------------------------------

  // While the app asks for it (the camera screen), the page holds the browser's screen wake
  // lock. The browser lets go of it when the page is hidden; it is taken again when shown.
  var wakeLock = (function () {
    var wanted = false, sentinel = null, asking = false;
    function take() {
      if (!wanted || sentinel || asking || document.hidden) return;
      if (!navigator.wakeLock || !navigator.wakeLock.request) return;
      asking = true;
      navigator.wakeLock.request('screen').then(function (s) {
        asking = false;
        if (!wanted) { s.release(); return; }
        sentinel = s;
        s.addEventListener('release', function () { if (sentinel === s) sentinel = null; });
      }).catch(function (e) {
        asking = false;
        console.log('ostrelle: the screen may dim: ' + (e && e.message));
      });
    }
    function release() {
      if (sentinel) sentinel.release().catch(function () {});
      sentinel = null;
    }
    Module.ostrelleKeepAwake = function (on) {
      wanted = !!on;
      if (wanted) take();
      else release();
    };
    Module.ostrelleWakeLock = function () { return { wanted: wanted, held: !!sentinel }; };
    return { visibility: function () { if (document.hidden) release(); else take(); } };
  })();

  // ---- the phone's orientation ---------------------------------------------------------
  // The Generic Sensor API's orientation sensor where there is one and it may be used (the
  // relative one first: gyroscope and accelerometer, no compass, so the view does not drift
  // with the magnetic field), else DeviceOrientation, else a drag turns the view. Either is
  // the device's rotation to the world (z up); the screen's own turn (landscape) is taken off
  // about the device's z axis before it reaches the app.

  var sensorSeen = false, lastAttitude = null, genericSensor = null;
  function multiply(a, b) {
    return [a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
      a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
      a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
      a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]];
  }
  function about(axis, degrees) {
    var h = degrees * Math.PI / 360, s = Math.sin(h);
    return [axis[0] * s, axis[1] * s, axis[2] * s, Math.cos(h)];
  }
  function publishOrientation() {
    if (!lastAttitude || !started) return;
    var angle = screen.orientation ? screen.orientation.angle : (window.orientation || 0);
    var q = multiply(lastAttitude, about([0, 0, 1], -angle));
    Module._ostrelle_web_attitude(q[0], q[1], q[2], q[3]);
  }
  function attitude(q) {
    sensorSeen = true;
    lastAttitude = q;
    publishOrientation();
  }
  // DeviceOrientation's angles turn the device into the world as z-x'-y''.
  window.addEventListener('deviceorientation', function (e) {
    if (genericSensor) return;  // the sensor speaks for the phone
    if (e.alpha === null && e.beta === null && e.gamma === null) return;  // no sensor
    attitude(multiply(multiply(about([0, 0, 1], e.alpha || 0), about([1, 0, 0], e.beta || 0)),
      about([0, 1, 0], e.gamma || 0)));
  });

  // Each sensor needs every one of its permissions not refused; a browser that cannot say
  // (it does not know the names) has none of these sensors either.
  function allowed(names) {
    if (!navigator.permissions || !navigator.permissions.query) return Promise.resolve(false);
    return Promise.all(names.map(function (name) {
      return navigator.permissions.query({ name: name }).then(function (r) {
        return r.state !== 'denied';
      });
    })).then(function (all) { return all.every(Boolean); }, function () { return false; });
  }
  var sensorKinds = [
    { name: 'RelativeOrientationSensor', permissions: ['accelerometer', 'gyroscope'] },
    { name: 'AbsoluteOrientationSensor', permissions: ['accelerometer', 'gyroscope', 'magnetometer'] },
  ];
  function startSensor(i) {
    if (i >= sensorKinds.length) return;
    var kind = sensorKinds[i], Sensor = window[kind.name];
    if (typeof Sensor !== 'function') { startSensor(i + 1); return; }
    allowed(kind.permissions).then(function (ok) {
      if (!ok) { startSensor(i + 1); return; }
      var sensor;
      try {
        sensor = new Sensor({ frequency: 60, referenceFrame: 'device' });
      } catch (e) {
        startSensor(i + 1);
        return;
      }
      sensor.addEventListener('reading', function () {
        if (!sensor.quaternion) return;
        genericSensor = sensor;
        Module.ostrelleSensor = kind.name;
        attitude(Array.prototype.slice.call(sensor.quaternion));
      });
      // Not there, not allowed, or gone: the next kind, and DeviceOrientation meanwhile.
      sensor.addEventListener('error', function () {
        sensor.stop();
        if (genericSensor === sensor) genericSensor = null;
        if (Module.ostrelleSensor === kind.name) Module.ostrelleSensor = '';
        startSensor(i + 1);
      });
      sensor.start();
    });
  }
  startSensor(0);

  // A browser that asks before it gives the orientation (iOS) asks on the tap on Start, the
  // step into the camera screen; refused, a drag turns the view.
  var orientationAsked = false;
  function askOrientationOnStart(clientX, clientY) {
    if (orientationAsked || !started || typeof DeviceOrientationEvent === 'undefined' ||
        typeof DeviceOrientationEvent.requestPermission !== 'function')
      return;
    var p = canvasPoint(clientX, clientY);
    var hits = Module.ccall('ostrelle_web_tap_reaches', 'number', ['string', 'number', 'number'],
      ['StartButton', p[0], p[1]]);
    if (!hits) return;
    orientationAsked = true;
    DeviceOrientationEvent.requestPermission().then(function (answer) {
      Module.ostrelleOrientationPermission = answer;
      if (answer !== 'granted') console.log('ostrelle: no orientation (' + answer + '); a drag turns the view');
    }, function (e) {
      Module.ostrelleOrientationPermission = 'error';
      console.warn('ostrelle: the orientation could not be asked for: ' + e);
    });
  }

  // ---- the camera ------------------------------------------------------------------------

  // The track plays in a video element of its own; each new video frame goes from there
  // straight into the feed's texture (upload), counted as it comes (requestVideoFrameCallback,
  // else a moved currentTime at an animation frame), so the app uploads only new frames.
  Module.ostrelleCamera = (function () {
    var video = null, stream = null, token = 0, wanted = null;
    var status = 0, width = 0, height = 0, pictures = 0, uploads = 0, error = '', watch = 0;

    function release() {
      watch++;  // the frame counter of the track let go stops
      if (stream) stream.getTracks().forEach(function (track) { track.stop(); });
      stream = null;
      if (video) video.srcObject = null;
    }
    function fail(t, e) {
      if (t !== token) return;
      release();
      status = 2;
      error = ((e && e.name) || 'Error') + '\t' + ((e && e.message) || '');
      console.warn('ostrelle: the camera failed: ' + error.replace('\t', ': '));
    }
    function count(t) {
      var mine = ++watch, lastTime = -1;
      var seen = function () {
        if (mine !== watch || t !== token || !video) return false;
        width = video.videoWidth;
        height = video.videoHeight;
        return true;
      };
      if (video.requestVideoFrameCallback) {
        var frame = function () {
          if (!seen()) return;
          pictures++;
          video.requestVideoFrameCallback(frame);
        };
        video.requestVideoFrameCallback(frame);
      } else {
        var step = function () {
          if (!seen()) return;
          if (video.readyState >= 2 && video.currentTime !== lastTime) {
            lastTime = video.currentTime;
            pictures++;
          }
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }
    }
    function open(t) {
      var w = wanted;
      status = 0;
      if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        // An address that is not a secure one (http:// but for localhost) gets no camera.
        fail(t, { name: 'NotSupportedError', message: 'this page may use no camera here' });
        return;
      }
      var constraints = { audio: false, video: {
        facingMode: w.front ? 'user' : 'environment',
        width: { ideal: w.width }, height: { ideal: w.height }, frameRate: { ideal: w.fps } } };
      navigator.mediaDevices.getUserMedia(constraints).then(function (s) {
        if (t !== token || !wanted) {
          s.getTracks().forEach(function (track) { track.stop(); });
          return;
        }
        stream = s;
        if (!video) {
          video = document.createElement('video');
          video.muted = true;
          video.playsInline = true;
          video.setAttribute('playsinline', '');
          // In the page (some phones play no video that is not), but out of sight.
          video.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;' +
            'pointer-events:none';
          document.body.appendChild(video);
        }
        video.srcObject = s;
        // A track that ends by itself (unplugged, taken by another app) is a broken camera.
        s.getVideoTracks().forEach(function (track) {
          track.addEventListener('ended', function () {
            if (stream === s) fail(t, { name: 'NotReadableError', message: 'the camera stopped' });
          });
        });
        var ready = function () {
          if (t !== token || stream !== s) return;
          width = video.videoWidth;
          height = video.videoHeight;
          status = 1;
          count(t);
        };
        video.play().then(function () {
          if (video.videoWidth > 0) ready();
          else video.addEventListener('loadedmetadata', ready, { once: true });
        }).catch(function (e) { fail(t, e); });
      }).catch(function (e) { fail(t, e); });
    }
    return {
      start: function (t, front, w, h, fps) {
        release();
        token = t;
        pictures = 0;
        error = '';
        wanted = { front: front, width: w, height: h, fps: fps };
        open(t);
      },
      stop: function (t) {
        if (t !== token) return;
        wanted = null;
        status = 0;
        release();
      },
      state: function (t) {
        return t === token ? [status, width, height, pictures] : [0, 0, 0, 0];
      },
      error: function (t) { return t === token ? error : ''; },
      // The newest video frame into the bound texture: the part at (x, y) of w x h, top row
      // last (the engine's textures start at the bottom row), so it stands upright.
      upload: function (t, gl, x, y, w, h) {
        if (t !== token || !video || status !== 1 || video.readyState < 2) return false;
        if (video.videoWidth < x + w || video.videoHeight < y + h) return false;
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
        gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, x);
        gl.pixelStorei(gl.UNPACK_SKIP_ROWS, y);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, video);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, 0);
        gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
        uploads++;
        return true;
      },
      // A hidden page lets go of the camera; shown again, the same camera comes back.
      visibility: function (hidden) {
        if (hidden) release();
        else if (wanted && !stream && status !== 2) open(token);
      },
      // For the page's tests: the video frames counted and the uploads asked for.
      get pictures() { return pictures; },
      get uploads() { return uploads; },
    };
  })();

  // ---- the stored folders ----------------------------------------------------------------

  var saving = false, saveAgain = false;
  Module.ostrelleKeepStore = function () {
    if (saving) { saveAgain = true; return; }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.error('ostrelle: the stored folders could not be saved: ' + err);
      if (saveAgain) { saveAgain = false; Module.ostrelleKeepStore(); }
    });
  };

  // ---- sharing ---------------------------------------------------------------------------

  // What became of each share (for the page's tests): 'share', 'cancel', 'refused' or
  // 'download'. The app hears of a refused share only, and only while it runs.
  Module.ostrelleShared = [];
  Module.ostrelleShare = function (ticket, path, text, subject) {
    var name = path.split('/').pop();
    var answer = function (how, why) {
      Module.ostrelleShared.push({ name: name, how: how, why: why || '' });
      if (started) {
        Module.ccall('ostrelle_web_share_answer', null, ['number', 'string'],
          [ticket, why === undefined ? null : why]);
      }
    };
    var bytes = FS.readFile(path);
    var blob = new Blob([bytes], { type: 'image/png' });
    var download = function () {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
      answer('download');
    };
    var file = null;
    try { file = new File([blob], name, { type: 'image/png' }); } catch (e) { file = null; }
    var data = { files: file ? [file] : [], text: text, title: subject };
    if (!file || !navigator.share || !navigator.canShare || !navigator.canShare(data)) {
      download();  // no sharing of files here: the picture is saved instead, under its name
      return;
    }
    navigator.share(data).then(function () {
      answer('share');
    }).catch(function (e) {
      // A share the user cancelled is no failure; one the browser refused is.
      if (e && e.name === 'AbortError') answer('cancel');
      else answer('refused', ((e && e.name) || 'Error') + ': ' + ((e && e.message) || String(e)));
    });
  };

  // ---- the end of the run ----------------------------------------------------------------

  var endTexts = {
    en: { quit: 'Ostrelle has ended. You can close this page.',
      error: 'Ostrelle could not go on: a file it needs did not load.',
      nowebgl: 'This browser cannot show Ostrelle: it offers no WebGL 2.',
      again: 'Start again' },
    ja: { quit: 'Ostrelle を終了しました。このページを閉じてください。',
      error: 'Ostrelle を続けられません。必要なファイルを読み込めませんでした。',
      nowebgl: 'このブラウザーでは Ostrelle を表示できません（WebGL 2 がありません）。',
      again: 'もう一度始める' },
  };
  Module.ostrelleShowEnd = function (kind) {
    started = false;
    Module.ostrelleEnded = kind;
    var t = endTexts[Module.ostrelleOptions.language] || endTexts.en;
    var page = document.getElementById('end');
    page.querySelector('p').textContent = t[kind] || t.error;
    page.querySelector('a').textContent = t.again;
    page.hidden = false;
    canvas.hidden = true;
    var status = document.getElementById('status');
    if (status) status.hidden = true;
  };

  // ---- the packs of files ----------------------------------------------------------------
  // The page (index.html) fetches the packs (web/make-packs.mjs): Module.ostrelleFirstPack is
  // the promise of the first one's bytes, which the run waits for before main(); the later ones
  // (the camera screen's) come through Module.ostrelleFetchPack(name) after the first frame,
  // and a scene load that needs one of their files waits until they are in.

  var laterPacks = {};
  function unpack(buffer, name) {
    var bytes = new Uint8Array(buffer);
    var length = bytes.length >= 4 ? new DataView(buffer).getUint32(0, true) : -1;
    if (length < 0 || 4 + length > bytes.length) throw new Error(name + ' is not a pack of files');
    var index = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
    var base = 4 + length;
    index.files.forEach(function (f) {
      var path = f[0], cut = path.lastIndexOf('/');
      if (!(f[1] >= 0 && f[2] >= f[1] && base + f[2] <= bytes.length) || cut <= 0)
        throw new Error(name + ': a broken entry for ' + path);
      FS.mkdirTree(path.slice(0, cut));
      // The file system keeps the pack's own bytes (no copy).
      FS.createDataFile(path.slice(0, cut), path.slice(cut + 1),
        bytes.subarray(base + f[1], base + f[2]), true, true, true);
    });
    return index;
  }

  // Each later pack is fetched once; one that fails is asked for again a little later (a
  // phone's connection comes and goes), for as long as the page runs.
  function fetchLater() {
    Object.keys(laterPacks).forEach(function (name) {
      var attempt = function (delay) {
        Module.ostrelleFetchPack(name).then(function (buffer) {
          unpack(buffer, name);
          delete laterPacks[name];
          if (Object.keys(laterPacks).length === 0) {
            if (started) Module._ostrelle_web_files_arrived();
            if (Module.ostrelleLaterArrived) Module.ostrelleLaterArrived();
          }
        }).catch(function (e) {
          console.warn('ostrelle: ' + name + ' did not load (' + e + '); trying again');
          setTimeout(function () { attempt(Math.min(delay * 2, 30000)); }, delay);
        });
      };
      attempt(1000);
    });
  }

  // ---- the program's threads ------------------------------------------------------------
  // main() does not wait for the threads' workers: the two made with the script (the link's
  // PTHREAD_POOL_SIZE) load the program beside it, and a thread asked for before one has runs
  // once it has (the start never waits for a thread: a wait on a worker still loading would
  // never end, as the worker's word that it is ready comes through this thread's event loop).
  // The rest of the pool is made after the first frame. A thread goes to a worker that holds
  // the program where there is one, so that a wait for it later in the run always ends.
  var THREADS = 8;

  function markLoaded(worker) {
    worker.addEventListener('message', function loaded(e) {
      if (!e.data || e.data.cmd !== 'loaded') return;
      worker.removeEventListener('message', loaded);
      mark('worker-loaded');
    });
  }

  function preferLoadedWorkers() {
    var newWorker = PThread.getNewWorker;
    PThread.getNewWorker = function () {
      var pool = PThread.unusedWorkers;
      for (var i = pool.length - 1; i >= 0; i--)
        if (pool[i].loaded) return pool.splice(i, 1)[0];
      return newWorker.apply(PThread, arguments);
    };
  }

  function fillPool() {
    if (!Module.PThread) return;
    for (var n = PThread.unusedWorkers.length + PThread.runningWorkers.length; n < THREADS; n++) {
      PThread.allocateUnusedWorker();
      var worker = PThread.unusedWorkers[PThread.unusedWorkers.length - 1];
      markLoaded(worker);
      PThread.loadWasmModuleToWorker(worker);
    }
  }

  // ---- start -----------------------------------------------------------------------------

  // As soon as the script has run (the file system exists before the program does), while the
  // wasm may still be on its way: the first pack's files are put in place and the stored
  // folders read, and main() waits for both.
  var mark = Module.ostrelleMark || function () {};
  Module.preInit = (Module.preInit || []).concat(function () {
    mark('script-run');
    if (Module.PThread) {
      PThread.unusedWorkers.forEach(markLoaded);
      preferLoadedWorkers();
    }
    addRunDependency('ostrelle-files');
    Promise.resolve(Module.ostrelleFirstPack).then(function (buffer) {
      laterPacks = unpack(buffer, 'ostrelle.data').later || {};
      mark('files-in-place');
      removeRunDependency('ostrelle-files');
    }).catch(function (e) {
      if (Module.ostrelleLoadError) Module.ostrelleLoadError('the data did not load: ' + e);
    });
    // The settings and the codec's key live in IndexedDB; they are read before main().
    FS.mkdir('/store');
    FS.mount(IDBFS, {}, '/store');
    addRunDependency('ostrelle-store');
    FS.syncfs(true, function (err) {
      if (err) console.error('ostrelle: the stored folders could not be read: ' + err);
      mark('store-read');
      removeRunDependency('ostrelle-store');
    });
  });
  Module.preRun = (Module.preRun || []).concat(sizeCanvas);
  Module.onRuntimeInitialized = function () {
    mark('main');
    started = true;
    guardHistory();
    // main() knows which files are still on their way.
    Object.keys(laterPacks).forEach(function (name) {
      laterPacks[name].forEach(function (path) {
        Module.ccall('ostrelle_web_file_coming', null, ['string'], [path]);
      });
    });
  };
  // main() has set the run up: the safe area and the sensor's last reading reach it.
  Module.postRun = (Module.postRun || []).concat(function () {
    mark('main-returned');
    resized();
    publishOrientation();
    var status = document.getElementById('status');
    if (status) status.hidden = true;
    Module.ostrelleStarted = true;
    // The rest of the threads' pool and the later packs once the first frame is out (main()
    // returns before it is drawn).
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        fillPool();
        if (Module.ostrelleFetchPack) fetchLater();
      });
    });
  });
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
})();
