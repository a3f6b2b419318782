// ESLint over every JavaScript file of the repository (scripts/lint.sh runs it): ESLint's
// recommended rules and the habits of CONTRIBUTING.md that a rule can check (const and let,
// camelCase, strict equality, braces, no shadowed names). Indents and line breaks are not
// checked here.
import js from '@eslint/js';
import globals from 'globals';

// What Emscripten's runtime gives a --js-library file's functions (its heap views, string
// helpers, Asyncify and the C++ functions that the program exports, with their leading `_`),
// and the library's own `$name` objects, which the runtime defines under `name`.
const emscripten = {
  mergeInto: 'readonly',
  LibraryManager: 'readonly',
  HEAP32: 'readonly',
  HEAPU8: 'readonly',
  HEAPU16: 'readonly',
  UTF8ToString: 'readonly',
  lengthBytesUTF8: 'readonly',
  stringToUTF8: 'readonly',
  _malloc: 'readonly',
  Asyncify: 'readonly',
  // The numbers the DOM side shares with C++, a library object that the build writes from
  // the C++ enums (ui/web/make_numbers.py).
  wortsucheNumbers: 'readonly',
};
const cNames = '^_?wortsuche_(dom|web|test_dom)_[a-z0-9_]+$';
// The wortsuche_web_* functions of ui/web/web.cpp that the DOM side calls.
const webExports = Object.fromEntries(
  ['key', 'focus', 'activated', 'clicked', 'text_changed', 'text_part', 'text_replaced',
    'prompt_answered']
    .map((name) => ['_wortsuche_web_' + name, 'readonly']));

export default [
  {ignores: ['build/', 'dist/']},
  js.configs.recommended,
  {
    rules: {
      'prefer-const': 'error',
      'no-var': 'error',
      eqeqeq: 'error',
      curly: 'error',
      'no-shadow': 'error',
      // Except the C functions between the page and the web backend, named as C names them
      // (wortsuche_dom_*, wortsuche_web_*: CONTRIBUTING.md).
      camelcase: ['error', {allow: [cNames]}],
    },
  },
  {
    // Emscripten libraries: their functions run in the page, in the program's runtime.
    files: ['ui/web/library.js', 'tests/backend/web_input.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        ...emscripten,
        ...webExports,
        wortsucheDom: 'readonly',
        wortsucheTestInput: 'readonly',
      },
    },
    rules: {
      // And Emscripten's `__deps` and `__postset` keys beside the library's names.
      camelcase: ['error', {allow: [cNames, '^\\$wortsuche[A-Za-z]*__(deps|postset)$']}],
    },
  },
  {
    // Node programs that drive Chromium: the functions they hand to the page run there.
    files: ['e2e/web/**/*.js', '**/*.mjs'],
    languageOptions: {
      sourceType: 'module',
      globals: {...globals.node, ...globals.browser},
    },
  },
];
