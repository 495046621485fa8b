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
  function touches(phase) {
    return function (e) {
      e.preventDefault();  // no mouse events made up from these touches, no scrolling
      firstGesture();
      for (var i = 0; i < e.changedTouches.length; i++) {
        var t = e.changedTouches[i];
        var p = canvasPoint(t.clientX, t.clientY);
        var id = fingerFor(t.identifier);
        if (started) Module._ostrelle_web_touch(id, phase, p[0], p[1]);
        if (phase >= 3) fingers.delete(t.identifier);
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

  // The first tap: browsers start sound and (on some phones) the orientation sensor only
  // from a gesture.
  var gestured = false;
  function firstGesture() {
    if (gestured) return;
    gestured = true;
    if (typeof DeviceOrientationEvent !== 'undefined' &&
        typeof DeviceOrientationEvent.requestPermission === 'function') {
      DeviceOrientationEvent.requestPermission().catch(function () {});
    }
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

  var sensorSeen = false, lastOrientation = null;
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
  // DeviceOrientation's angles turn the world (z up) into the device's frame as z-x'-y''; the
  // screen's own turn (landscape) is taken off about the device's z axis.
  function publishOrientation() {
    var o = lastOrientation;
    if (!o || !started) return;
    var q = multiply(multiply(about([0, 0, 1], o.alpha || 0), about([1, 0, 0], o.beta || 0)),
      about([0, 1, 0], o.gamma || 0));
    var angle = screen.orientation ? screen.orientation.angle : (window.orientation || 0);
    q = multiply(q, about([0, 0, 1], -angle));
    Module._ostrelle_web_attitude(q[0], q[1], q[2], q[3]);
  }
  window.addEventListener('deviceorientation', function (e) {
    if (e.alpha === null && e.beta === null && e.gamma === null) return;  // no sensor
    sensorSeen = true;
    lastOrientation = { alpha: e.alpha, beta: e.beta, gamma: e.gamma };
    publishOrientation();
  });

  // ---- the camera ------------------------------------------------------------------------

  Module.ostrelleCamera = (function () {
    var video = null, stream = null, token = 0, wanted = null, pumping = false;
    var frameCanvas = null, frameContext = null, lastTime = -1;

    function answer(t, width, height, name, message) {
      Module.ccall('ostrelle_camera_answer', null, ['number', 'number', 'number', 'string', 'string'],
        [t, width, height, name, message]);
    }
    function release() {
      if (stream) stream.getTracks().forEach(function (track) { track.stop(); });
      stream = null;
      if (video) video.srcObject = null;
    }
    function open(t, answerWhenOpen) {
      var w = wanted;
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
        }
        video.srcObject = s;
        var ready = function () {
          if (t !== token) return;
          if (answerWhenOpen) answer(t, video.videoWidth, video.videoHeight, '', '');
          lastTime = -1;
          pump();
        };
        video.play().then(function () {
          if (video.videoWidth > 0) ready();
          else video.addEventListener('loadedmetadata', ready, { once: true });
        }).catch(function (e) { answer(t, 0, 0, e.name || 'Error', e.message || ''); });
      }).catch(function (e) {
        if (t === token) answer(t, 0, 0, e.name || 'Error', e.message || '');
      });
    }
    // Each new video frame, as RGBA rows top-first, into the capture's buffer.
    function pump() {
      if (pumping) return;
      pumping = true;
      var step = function () {
        if (!stream || !video) { pumping = false; return; }
        if (video.readyState >= 2 && video.currentTime !== lastTime && video.videoWidth > 0) {
          lastTime = video.currentTime;
          var w = video.videoWidth, h = video.videoHeight;
          if (!frameCanvas) {
            frameCanvas = document.createElement('canvas');
            frameContext = frameCanvas.getContext('2d', { willReadFrequently: true });
          }
          if (frameCanvas.width !== w) frameCanvas.width = w;
          if (frameCanvas.height !== h) frameCanvas.height = h;
          frameContext.drawImage(video, 0, 0, w, h);
          var pixels = frameContext.getImageData(0, 0, w, h).data;
          var ptr = Module._ostrelle_camera_staging(w, h);
          if (ptr) {
            // The memory may have grown on another thread since this script last looked.
            if (HEAPU8.buffer !== wasmMemory.buffer) updateGlobalBufferAndViews(wasmMemory.buffer);
            HEAPU8.set(pixels, ptr);
            Module._ostrelle_camera_frame(token, w, h);
          }
        }
        if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(step);
        else requestAnimationFrame(step);
      };
      step();
    }
    return {
      start: function (t, front, width, height, fps) {
        release();
        token = t;
        wanted = { front: front, width: width, height: height, fps: fps };
        open(t, true);
      },
      stop: function (t) {
        if (t !== token) return;
        wanted = null;
        release();
      },
      // A hidden page lets go of the camera; shown again, the same camera comes back.
      visibility: function (hidden) {
        if (hidden) release();
        else if (wanted && !stream) open(token, false);
      },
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

  Module.ostrelleShared = [];
  Module.ostrelleShare = function (path, text, subject) {
    var name = path.split('/').pop();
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
      Module.ostrelleShared.push({ name: name, how: 'download' });
    };
    var file = null;
    try { file = new File([blob], name, { type: 'image/png' }); } catch (e) { file = null; }
    var data = { files: file ? [file] : [], text: text, title: subject };
    if (file && navigator.share && navigator.canShare && navigator.canShare(data)) {
      navigator.share(data).then(function () {
        Module.ostrelleShared.push({ name: name, how: 'share' });
      }).catch(function (e) {
        // A share the user cancelled is no failure; one the browser refused falls back.
        if (e && e.name === 'AbortError') Module.ostrelleShared.push({ name: name, how: 'cancel' });
        else download();
      });
    } else {
      download();
    }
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

  // ---- start -----------------------------------------------------------------------------

  Module.preRun = (Module.preRun || []).concat(function () {
    sizeCanvas();
    // The settings and the codec's key live in IndexedDB; they are read before main().
    FS.mkdir('/store');
    FS.mount(IDBFS, {}, '/store');
    addRunDependency('ostrelle-store');
    FS.syncfs(true, function (err) {
      if (err) console.error('ostrelle: the stored folders could not be read: ' + err);
      removeRunDependency('ostrelle-store');
    });
  });
  Module.onRuntimeInitialized = function () {
    started = true;
    guardHistory();
  };
  // main() has set the run up: the safe area and the sensor's last reading reach it.
  Module.postRun = (Module.postRun || []).concat(function () {
    resized();
    publishOrientation();
    var status = document.getElementById('status');
    if (status) status.hidden = true;
    Module.ostrelleStarted = true;
  });
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
})();
