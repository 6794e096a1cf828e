// Prepended to the game's script: touch controls for phones and tablets, shown where the primary
// pointer is coarse and after the first touch on any device, laid out beside the picture in
// landscape and below it in portrait, never over it. A control held holds its key; the name entry
// gets its own controls (the picker's steps and Löschen), and a tap on the picture then brings up
// the device's keyboard through a text field kept out of sight. Elsewhere a tap on the picture is a
// tap of Space, which starts a game from the title screen and does nothing in one.
//
// The controls reach the game through functions it exports (stapeloControl, stapeloText), which
// queue SDL events of their own: synthetic key events would depend on how SDL reads a browser's
// keys, could not tell the pad's Start or the picker from the keyboard's keys, and could not carry
// text typed without a key, as a soft keyboard types it.
(function () {
  // The game's numbers for its controls (Control in src/platform/sdl/controls.cpp).
  var LEFT = 0, RIGHT = 1, TURN = 2, DROP = 3, MUSIC = 4, SOUND = 5, START = 7, NEXT = 8, PREVIOUS = 9,
    DELETE = 10, SPACE = 11, ENTER = 12, BACKSPACE = 13;
  // name, control, grid area, shown in a game (game), in the name entry (entry) or in both
  var CONTROLS = [
    ['Musik', MUSIC, 'music', 'both'], ['Sound', SOUND, 'sound', 'both'],
    ['Links', LEFT, 'left', 'game'], ['Rechts', RIGHT, 'right', 'game'],
    ['Hoch', NEXT, 'left', 'entry'], ['Runter', PREVIOUS, 'right', 'entry'],
    ['Start', START, 'start', 'both'], ['Drehen', TURN, 'turn', 'both'],
    ['Fallen lassen', DROP, 'drop', 'game'], ['Löschen', DELETE, 'drop', 'entry']
  ];
  var FIRST_SIDE = ['music', 'sound', 'left', 'right'];
  // A soft keyboard may insert a whole word at once; the name entry takes one character per 60 ms.
  var TEXT_SPACING_MS = 80;

  var style = document.createElement('style');
  style.textContent = [
    '#touch { display: none; }',
    'body.touch #touch { display: block; }',
    'body.entry #touch .entry { display: flex; }',
    'html.touch { touch-action: none; -webkit-user-select: none; user-select: none; -webkit-touch-callout: none; }',
    '#touch .side { position: absolute; box-sizing: border-box; padding: 10px; display: grid; gap: 10px;',
    '  grid-template-columns: 1fr 1fr; align-content: space-between; }',
    '#touch .first { grid-template-areas: "music sound" "left right"; grid-template-rows: 56px 80px; }',
    '#touch .second { grid-template-areas: "start start" "turn turn" "drop drop"; grid-template-rows: 56px 72px 72px; }',
    '#touch [role=button] { display: flex; align-items: center; justify-content: center; min-width: 48px;',
    '  min-height: 48px; box-sizing: border-box; border: 2px solid #777; border-radius: 12px; background: #1c1c1c;',
    '  color: #ddd; font: 16px sans-serif; text-align: center; touch-action: none; -webkit-user-select: none;',
    '  user-select: none; -webkit-touch-callout: none; }',
    '#touch [role=button].held { background: #555; }',
    '#touch [role=button].entry, body.entry #touch [role=button].game { display: none; }',
    'body.entry #touch [role=button].entry { display: flex; }',
    '#stapelo-name { position: fixed; left: -200px; top: 0; width: 100px; height: 20px; opacity: 0; font-size: 16px; }',
    // Landscape: a column on each side, the picture between them.
    '@media (orientation: landscape) {',
    '  body.touch { --side: 172px; }',
    '  body.touch #canvas { inset: 0 var(--side); width: min(calc(100vw - 2 * var(--side)), calc(100vh * 4 / 3));',
    '    height: min(100vh, calc((100vw - 2 * var(--side)) * 3 / 4)); }',
    '  #touch .side { top: 0; bottom: 0; width: var(--side); }',
    '  #touch .first { left: 0; } #touch .second { right: 0; }',
    '}',
    // Portrait: the picture at the top, the controls in a band right below it (at least 280px high)
    // that takes the rest of the height; the moving controls grow with it, for the thumbs.
    '@media (orientation: portrait) {',
    '  body.touch { --picture: min(calc(100vh - 280px), calc(100vw * 3 / 4)); }',
    '  body.touch #canvas { inset: 0 0 auto 0; width: calc(var(--picture) * 4 / 3); height: var(--picture); }',
    '  #touch .side { top: var(--picture); bottom: 0; width: 50%; align-content: stretch; }',
    '  #touch .first { left: 0; grid-template-rows: 56px minmax(80px, 1fr); }',
    '  #touch .second { right: 0; grid-template-rows: 56px minmax(72px, 1fr) minmax(72px, 1fr); }',
    '}'
  ].join('\n');
  document.head.appendChild(style);

  var canvas = document.getElementById('canvas');
  var panel = document.createElement('div');
  panel.id = 'touch';
  var first = document.createElement('div');
  first.className = 'side first';
  var second = document.createElement('div');
  second.className = 'side second';
  panel.append(first, second);
  var field = document.createElement('input');
  field.id = 'stapelo-name';
  field.type = 'text';
  field.setAttribute('aria-label', 'Name');
  field.setAttribute('autocomplete', 'off');
  field.setAttribute('autocapitalize', 'off');
  field.setAttribute('autocorrect', 'off');
  field.setAttribute('spellcheck', 'false');
  field.setAttribute('enterkeyhint', 'done');
  field.tabIndex = -1;
  document.body.append(panel, field);

  function running() {
    return typeof runtimeInitialized !== 'undefined' && runtimeInitialized &&
      !(typeof runtimeExited !== 'undefined' && runtimeExited) && !ABORT && Module._stapeloControl;
  }
  function send(control, down) {
    if (running()) Module._stapeloControl(control, down ? 1 : 0);
  }
  function tap(control) {
    send(control, true);
    send(control, false);
  }

  // Each control holds its key while any pointer holds it; each pointer is captured, so it is let
  // go of wherever the finger is lifted.
  var held = [];
  function makeControl(spec) {
    var element = document.createElement('div');
    element.setAttribute('role', 'button');
    element.setAttribute('aria-label', spec[0]);
    element.textContent = spec[0];
    element.className = spec[3];
    element.style.gridArea = spec[2];
    var pointers = new Set();
    function release() {
      if (!pointers.size) return;
      pointers.clear();
      element.classList.remove('held');
      send(spec[1], false);
    }
    element.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (element.setPointerCapture) element.setPointerCapture(event.pointerId);
      pointers.add(event.pointerId);
      if (pointers.size > 1) return;
      element.classList.add('held');
      send(spec[1], true);
    });
    function up(event) {
      if (!pointers.delete(event.pointerId) || pointers.size) return;
      element.classList.remove('held');
      send(spec[1], false);
    }
    element.addEventListener('pointerup', up);
    element.addEventListener('pointercancel', up);
    element.addEventListener('lostpointercapture', up);
    held.push(release);
    (FIRST_SIDE.indexOf(spec[2]) >= 0 ? first : second).append(element);
  }
  CONTROLS.forEach(makeControl);
  function releaseAll() {
    held.forEach(function (release) { release(); });
  }

  // Shown on a coarse primary pointer, and from the first touch on.
  function show() {
    document.documentElement.classList.add('touch');
    document.body.classList.add('touch');
  }
  var coarse = window.matchMedia('(pointer: coarse)');
  if (coarse.matches) show();
  coarse.addEventListener('change', function () { if (coarse.matches) show(); });
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') show();
  }, true);
  document.addEventListener('contextmenu', function (event) {
    if (document.body.classList.contains('touch')) event.preventDefault();
  });

  // The game says when a name is being entered.
  var entering = false;
  Module.stapeloTextEntry = function (on) {
    entering = on;
    releaseAll();  // the controls change: none is left holding a key
    document.body.classList.toggle('entry', on);
    if (!on && document.activeElement === field) {
      field.blur();
      canvas.focus();
    }
  };

  // Sound may start only inside a gesture of the player's. SDL resumes it on a key, a mouse button
  // and a touch's start, but a phone's browser (Safari's engine) takes only a touch's end for one:
  // the first tap of a control or of the picture starts it there.
  function startSound() {
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state === 'suspended') context.resume();
  }
  panel.addEventListener('touchend', startSound);
  canvas.addEventListener('touchend', startSound);

  // A tap on the picture. SDL's own touch handling on the canvas cancels the click a tap would
  // make, so the tap is taken at its touchend: a gesture, so the device's keyboard may come up.
  // A mouse's click stays what it was, the keys given to the game.
  canvas.addEventListener('touchend', function () {
    if (entering) {
      field.value = '';
      field.focus();
    } else {
      tap(SPACE);
    }
  });

  // What the device's keyboard types: characters as text, spaced so that none is lost, and its
  // Backspace and Enter as those keys. The field is emptied after each input.
  var waiting = [];
  var sending = null;
  function sendNext() {
    if (!waiting.length) {
      sending = null;
      return;
    }
    var item = waiting.shift();
    if (typeof item === 'number') {
      if (running()) Module._stapeloText(item);
    } else {
      tap(item.control);
    }
    sending = setTimeout(sendNext, TEXT_SPACING_MS);
  }
  function queue(item) {
    waiting.push(item);
    if (!sending) sendNext();
  }
  function takeText() {
    var text = field.value;
    field.value = '';
    for (var character of text) queue(character.codePointAt(0));
  }
  field.addEventListener('input', function (event) {
    if (event.isComposing) return;  // an input method's word in the making: taken when it ends
    if (event.inputType && event.inputType.indexOf('delete') === 0) queue({ control: BACKSPACE });
    takeText();
  });
  field.addEventListener('compositionend', takeText);
  field.addEventListener('keydown', function (event) {
    if (event.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      takeText();
      queue({ control: ENTER });
    } else if (event.key === 'Backspace' && field.value === '') {
      event.preventDefault();
      queue({ control: BACKSPACE });
    }
  });

  // When the game ends, so do its controls.
  function hide() {
    releaseAll();
    panel.remove();
  }
  var exit = Module.onExit, abort = Module.onAbort;
  Module.onExit = function (status) { hide(); if (exit) exit(status); };
  Module.onAbort = function (what) { hide(); if (abort) abort(what); };
})();
