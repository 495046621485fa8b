// The page's side of the browser host, called from C++ (an emscripten JS library): options,
// the camera, sharing, links, saving the stored folders and the page shown when the run ends.
// The page's own listeners (input, size, visibility, orientation) are in web_page.js.

mergeInto(LibraryManager.library, {
  ostrelle_page_option: function (name) {
    var value = String((Module.ostrelleOptions || {})[UTF8ToString(name)] || '');
    var size = lengthBytesUTF8(value) + 1;
    var ptr = _malloc(size);
    stringToUTF8(value, ptr, size);
    return ptr;
  },

  ostrelle_page_keep_awake: function (awake) {
    Module.ostrelleKeepAwake(!!awake);
  },

  ostrelle_page_waiting_for_files: function (waiting) {
    Module.ostrelleWaitingForFiles(!!waiting);
  },

  ostrelle_page_show_end: function (kind) {
    Module.ostrelleShowEnd(UTF8ToString(kind));
  },

  ostrelle_page_keep_store__proxy: 'async',
  ostrelle_page_keep_store: function () {
    Module.ostrelleKeepStore();
  },

  ostrelle_page_open_url__proxy: 'sync',
  ostrelle_page_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  ostrelle_page_share__proxy: 'sync',
  ostrelle_page_share: function (ticket, path, text, subject) {
    Module.ostrelleShare(ticket, UTF8ToString(path), UTF8ToString(text), UTF8ToString(subject));
  },

  // The camera (direct_camera_web.cpp): main-thread calls between frames.
  ostrelle_page_camera_start: function (token, front, width, height, fps) {
    Module.ostrelleCamera.start(token, !!front, width, height, fps);
  },

  ostrelle_page_camera_stop: function (token) {
    Module.ostrelleCamera.stop(token);
  },

  // Field 0 the status (0 asked, 1 running, 2 failed), 1 and 2 the track's size, 3 the
  // pictures so far.
  ostrelle_page_camera_state: function (token, state) {
    var s = Module.ostrelleCamera.state(token);
    // The memory may have grown on another thread since this script last looked.
    if (HEAP32.buffer !== wasmMemory.buffer) updateGlobalBufferAndViews(wasmMemory.buffer);
    for (var i = 0; i < 4; i++) HEAP32[(state >> 2) + i] = s[i];
  },

  ostrelle_page_camera_error: function (token) {
    var value = Module.ostrelleCamera.error(token);
    var size = lengthBytesUTF8(value) + 1;
    var ptr = _malloc(size);
    if (HEAPU8.buffer !== wasmMemory.buffer) updateGlobalBufferAndViews(wasmMemory.buffer);
    stringToUTF8(value, ptr, size);
    return ptr;
  },

  // The newest video frame into the texture the device has bound (GLctx is the current
  // WebGL context): the part at (x, y) of width x height, upright.
  ostrelle_page_camera_upload: function (token, x, y, width, height) {
    return Module.ostrelleCamera.upload(token, GLctx, x, y, width, height) ? 1 : 0;
  },
});
