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
  ostrelle_page_share: function (path, text, subject) {
    Module.ostrelleShare(UTF8ToString(path), UTF8ToString(text), UTF8ToString(subject));
  },

  // The camera's calls come from the capture thread: they run on the page's main thread, the
  // start and the stop without waiting for it.
  ostrelle_page_camera_available__proxy: 'sync',
  ostrelle_page_camera_available: function () {
    return navigator.mediaDevices && navigator.mediaDevices.getUserMedia ? 1 : 0;
  },

  ostrelle_page_camera_start__proxy: 'async',
  ostrelle_page_camera_start: function (token, front, width, height, fps) {
    Module.ostrelleCamera.start(token, !!front, width, height, fps);
  },

  ostrelle_page_camera_stop__proxy: 'async',
  ostrelle_page_camera_stop: function (token) {
    Module.ostrelleCamera.stop(token);
  },
});
