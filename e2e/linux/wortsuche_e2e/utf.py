"""UTF-8 by hand, for the expected values."""


def utf8_length(s):
    n = 0
    for ch in s:
        c = ord(ch)
        if 0xD800 <= c <= 0xDFFF:
            c = 0xFFFD
        n += 1 if c < 0x80 else 2 if c < 0x800 else 3 if c < 0x10000 else 4
    return n


def utf8_find(text, word):
    """1-based UTF-8 byte position of word in text; 0 if absent or word is empty."""
    if not word:
        return 0
    for i in range(len(text) - len(word) + 1):
        if text[i:i + len(word)] == word:
            return utf8_length(text[:i]) + 1
    return 0


def mixed_text_of_utf8_size(size):
    """A string of `size` UTF-8 bytes made of 1-, 2-, 3- and 4-byte characters."""
    by_length = ["a", "\u00E4", "\u20AC", "\U0001F600"]
    whole, left = divmod(size, 10)
    parts = ["".join(by_length) * whole]
    while left > 0:
        n = min(left, 4)
        parts.append(by_length[n - 1])
        left -= n
    return "".join(parts)
