// A user's input for the contract tests on the web backend: DOM events dispatched on the
// focused element, as the browser sends a keyboard's and an input method's.
//
// A page's script cannot make trusted events: the browser gives the events it dispatches no
// default action. So this does what the browser does with an event that nobody cancelled,
// for a text field: a typed character (and Space's blank) is inserted by the browser's own
// editing (execCommand 'insertText', which keeps the field's maxlength and read-only state
// and fires beforeinput and input as typing does), and Left and Right move the caret. Tab's
// focus navigation and the keys' actions on a button are not made: the contract does not
// leave them to the browser.

mergeInto(LibraryManager.library, {
  $wortsucheTestInput__deps: ['$wortsucheNumbers'],
  $wortsucheTestInput: {
    // The DOM's key, code and legacy keyCode of each ui::Key by its name, and the character
    // it types.
    keys: {
      Tab: {key: 'Tab', code: 'Tab', keyCode: 9, text: ''},
      Enter: {key: 'Enter', code: 'Enter', keyCode: 13, text: '\r'},
      Escape: {key: 'Escape', code: 'Escape', keyCode: 27, text: ''},
      Space: {key: ' ', code: 'Space', keyCode: 32, text: ' '},
      Left: {key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37, text: ''},
      Up: {key: 'ArrowUp', code: 'ArrowUp', keyCode: 38, text: ''},
      Right: {key: 'ArrowRight', code: 'ArrowRight', keyCode: 39, text: ''},
      Down: {key: 'ArrowDown', code: 'ArrowDown', keyCode: 40, text: ''},
    },
    // The key of a ui::Key's number.
    keyOf: function(number) {
      const names = Object.keys(wortsucheNumbers.Key);
      const name = names.find((n) => wortsucheNumbers.Key[n] === number);
      if (name === undefined || !(name in wortsucheTestInput.keys)) {
        throw new Error('no DOM key for ui::Key ' + number);
      }
      return wortsucheTestInput.keys[name];
    },
    // Dispatches a keyboard event; true when nobody cancelled it.
    send: function(target, type, init) {
      return target.dispatchEvent(new KeyboardEvent(type,
        Object.assign({bubbles: true, cancelable: true, composed: true}, init)));
    },
    isTextField: function(element) {
      return element instanceof HTMLInputElement;
    },
    // The caret one code point to the left or right; a selection collapses to its edge.
    moveCaret: function(field, forward) {
      const value = field.value;
      const start = field.selectionStart;
      const end = field.selectionEnd;
      let position;
      if (start !== end) {
        position = forward ? end : start;
      } else if (forward) {
        position = Math.min(value.length, end + (value.codePointAt(end) > 0xFFFF ? 2 : 1));
      } else {
        const low = start >= 2 && value.codePointAt(start - 2) > 0xFFFF;
        position = Math.max(0, start - (low ? 2 : 1));
      }
      field.setSelectionRange(position, position);
    },
    // A key down, with what it types or does in a text field unless cancelled, and up.
    press: function(number, modifiers) {
      const target = document.activeElement || document.body;
      const key = wortsucheTestInput.keyOf(number);
      const init = Object.assign({key: key.key, code: key.code, keyCode: key.keyCode,
        which: key.keyCode}, modifiers);
      if (wortsucheTestInput.send(target, 'keydown', init)) {
        const plain = !modifiers.ctrlKey && !modifiers.altKey && !modifiers.metaKey;
        if (key.text && plain &&
            wortsucheTestInput.send(target, 'keypress', Object.assign({}, init,
              {charCode: key.text.charCodeAt(0), keyCode: key.text.charCodeAt(0)}))) {
          // Enter types nothing into a one-line field.
          if (key.text === ' ' && wortsucheTestInput.isTextField(target)) {
            document.execCommand('insertText', false, key.text);
          }
        }
        if (plain && !modifiers.shiftKey && wortsucheTestInput.isTextField(target) &&
            (key.key === 'ArrowLeft' || key.key === 'ArrowRight')) {
          wortsucheTestInput.moveCaret(target, key.key === 'ArrowRight');
        }
      }
      wortsucheTestInput.send(target, 'keyup', init);
    },
  },

  wortsuche_test_dom_press__deps: ['$wortsucheTestInput'],
  wortsuche_test_dom_press: function(number, shift, ctrl, alt, meta) {
    wortsucheTestInput.press(number, {shiftKey: !!shift, ctrlKey: !!ctrl, altKey: !!alt,
      metaKey: !!meta});
  },

  // Each character by a key of its own.
  wortsuche_test_dom_type__deps: ['$wortsucheTestInput'],
  wortsuche_test_dom_type: function(utf8) {
    const target = document.activeElement || document.body;
    for (const character of UTF8ToString(utf8)) {
      const init = {key: character, charCode: character.codePointAt(0)};
      if (wortsucheTestInput.send(target, 'keydown', {key: character}) &&
          wortsucheTestInput.send(target, 'keypress', init) &&
          wortsucheTestInput.isTextField(target)) {
        document.execCommand('insertText', false, character);
      }
      wortsucheTestInput.send(target, 'keyup', {key: character});
    }
  },

  // An input method composes in the focused field as a browser reports it: the composition's
  // text stands in the field's value (input events marked isComposing), a key meanwhile goes
  // down as keyCode 229 and comes up, both marked isComposing, and a cancel removes the text
  // again and ends the composition with nothing. Browsers differ in the key name of the 229
  // (Chromium says Process, others name the key): here it is the key's own, which only the
  // marks tell from one of the core's.
  wortsuche_test_dom_compose_and_press__deps: ['$wortsucheTestInput'],
  wortsuche_test_dom_compose_and_press: function(preeditUtf8, number) {
    const field = document.activeElement;
    if (!wortsucheTestInput.isTextField(field)) {
      return;
    }
    const preedit = UTF8ToString(preeditUtf8);
    const at = field.selectionStart;
    const replaced = field.value.slice(at, field.selectionEnd);
    const compose = (type, data) => field.dispatchEvent(
      new CompositionEvent(type, {bubbles: true, cancelable: true, data: data}));
    const input = (type, data) => field.dispatchEvent(
      new InputEvent('input', {bubbles: true, inputType: type, data: data, isComposing: true}));
    compose('compositionstart', replaced);
    compose('compositionupdate', preedit);
    field.setRangeText(preedit, at, field.selectionEnd, 'end');
    input('insertCompositionText', preedit);

    const key = wortsucheTestInput.keyOf(number);
    wortsucheTestInput.send(field, 'keydown',
      {key: key.key, code: key.code, keyCode: 229, which: 229, isComposing: true});
    wortsucheTestInput.send(field, 'keyup',
      {key: key.key, code: key.code, keyCode: key.keyCode, which: key.keyCode,
        isComposing: true});

    field.setRangeText(replaced, at, at + preedit.length, 'end');
    input('deleteCompositionText', null);
    compose('compositionend', '');
  },

  wortsuche_test_dom_client_size__deps: ['$wortsucheTestInput'],
  wortsuche_test_dom_client_size: function(id, size) {
    const element = document.getElementById(UTF8ToString(id));
    HEAP32[size >> 2] = element ? element.clientWidth : -1;
    HEAP32[(size >> 2) + 1] = element ? element.clientHeight : -1;
  },
});
