// The bridge between page scripts and native commands. The platform writes the process's
// invoke key into this text for every document it prepares. The key stays in this closure,
// and on a call's way out it passes only through what this script took for itself when it
// ran, at the start of the document, before any script of the page: a page may replace
// fetch, JSON, Promise, Map or anything else later on without ever being handed the key.
(function () {
  "use strict";
  if (window.__HOST_INTERNALS__) return;

  var invokeKey = "__QUORLINTH_INVOKE_KEY__";
  // The web process's side of the bridge gives every document a post function bound to that
  // document; it is taken away before the page's own scripts run.
  var post = window.__quorlinthPost;
  delete window.__quorlinthPost;

  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var getter = function (prototype, name) {
    return uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  };
  var originalFetch = window.fetch;
  var OriginalPromise = Promise;
  var then = uncurry(Promise.prototype.then);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var keysOf = Object.keys;
  var OriginalMap = Map;
  var mapGet = uncurry(Map.prototype.get);
  var mapSet = uncurry(Map.prototype.set);
  var mapDelete = uncurry(Map.prototype.delete);
  var isView = ArrayBuffer.isView;
  var OriginalArrayBuffer = ArrayBuffer;
  var OriginalUint8Array = Uint8Array;
  var arrayFrom = Array.from;
  var responseOk = getter(Response.prototype, "ok");
  var responseHeaders = getter(Response.prototype, "headers");
  var responseText = uncurry(Response.prototype.text);
  var headerOf = uncurry(Headers.prototype.get);
  var startsWith = uncurry(String.prototype.startsWith);
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var logError = console.error.bind(console);

  // This document's own identity: a call that reached the window by request is never carried
  // out a second time when it comes again by message.
  var documentId = "";
  var words = crypto.getRandomValues(new Uint32Array(4));
  for (var i = 0; i < words.length; i++) documentId += ("0000000" + words[i].toString(16)).slice(-8);

  var useMessages = false; // set for good once a request cannot be sent at all
  var nextId = 1;
  var callbacks = new OriginalMap();

  function transformCallback(callback, once) {
    var id = nextId++;
    mapSet(callbacks, id, function (payload) {
      if (once) mapDelete(callbacks, id);
      return callback && callback(payload);
    });
    return id;
  }

  function isBytes(args) {
    return args instanceof OriginalArrayBuffer || isView(args);
  }

  // The answer settles the call from inside the engine's own callbacks, with no promise of
  // ours in between: calls come in bursts, and every extra step is paid for each of them.
  // `undelivered` hears of a request whose answer never arrived whole: it could not be sent at
  // all, or the engine dropped it on the way (it stops a document's loads as the document starts
  // to navigate away), possibly after the window had carried it out.
  function sendByRequest(cmd, args, callbackId, errorId, headers, settle, undelivered) {
    var bytes = isBytes(args);
    var requestHeaders = { __proto__: null };
    var names = keysOf(headers);
    for (var n = 0; n < names.length; n++) requestHeaders[names[n]] = headers[names[n]];
    requestHeaders["Content-Type"] = bytes ? "application/octet-stream" : "application/json";
    requestHeaders["Quorlinth-Invoke-Key"] = invokeKey;
    requestHeaders["Quorlinth-Callback"] = "" + callbackId;
    requestHeaders["Quorlinth-Error"] = "" + errorId;
    requestHeaders["Quorlinth-Document"] = documentId;
    var sent = originalFetch("ipc://localhost/" + encode(cmd), {
      __proto__: null,
      method: "POST",
      body: bytes ? args : stringify(args === undefined ? {} : args),
      headers: requestHeaders
    });
    then(sent, function (response) {
      var json = startsWith(headerOf(responseHeaders(response), "Content-Type") || "", "application/json");
      then(responseText(response), function (text) {
        var value;
        try {
          value = json ? parse(text) : text;
        } catch (error) {
          settle(false, error);
          return;
        }
        settle(responseOk(response), value);
      }, undelivered);
    }, undelivered);
  }

  function jsonText(value) {
    var text = stringify(value);
    return text === undefined ? "null" : text;
  }

  // The message carrier: one JSON text, the key written in without passing through any
  // function of the page's.
  function sendByMessage(cmd, args, callbackId, errorId, headers, settle, reason) {
    if (typeof post !== "function") {
      settle(false, reason);
      return;
    }
    var bytes = isBytes(args);
    var payload = args === undefined ? {} : args;
    if (bytes) {
      payload = arrayFrom(isView(args) ? new OriginalUint8Array(args.buffer, args.byteOffset, args.byteLength)
                                       : new OriginalUint8Array(args));
    }
    var text = '{"cmd":' + jsonText(cmd) + ',"callback":' + callbackId + ',"error":' + errorId +
      ',"payload":' + jsonText(payload) + ',"rawBytes":' + bytes + ',"options":{"headers":' + jsonText(headers) +
      '},"document":"' + documentId + '","invokeKey":"' + invokeKey + '"}';
    post(text, function (reply) {
      var answer = parse(reply);
      // A message the window could not read is reported here, and the call ends there.
      if (hasOwn(answer, "log")) logError(answer.log);
      else settle(answer.ok, answer.value);
    });
  }

  function invoke(cmd, args, options) {
    return new OriginalPromise(function (resolve, reject) {
      // The call's two handlers, under the ids the window is told; both go once it settles.
      var callbackId = nextId++;
      var errorId = nextId++;
      mapSet(callbacks, callbackId, resolve);
      mapSet(callbacks, errorId, reject);
      var headers = (options && options.headers) || {};
      function settle(ok, value) {
        mapDelete(callbacks, callbackId);
        mapDelete(callbacks, errorId);
        (ok ? resolve : reject)(value);
      }
      if (useMessages) {
        sendByMessage(cmd, args, callbackId, errorId, headers, settle);
        return;
      }
      sendByRequest(cmd, args, callbackId, errorId, headers, settle, function (reason) {
        // The request could not be sent (a page policy may forbid it) or its answer was lost:
        // messages from now on. Should it have reached the window after all, the window answers
        // the message with that call's own answer instead of carrying it out again.
        useMessages = true;
        sendByMessage(cmd, args, callbackId, errorId, headers, settle, reason);
      });
    });
  }

  function runCallback(id, payload) {
    var callback = mapGet(callbacks, id);
    if (callback) callback(payload);
  }

  Object.defineProperty(window, "__HOST_INTERNALS__", {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: function (id) { mapDelete(callbacks, id); },
      runCallback: runCallback
    }),
    enumerable: false, configurable: false, writable: false
  });
})();
