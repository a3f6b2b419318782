"""Where the controls of the table must be shown: as designed, or moved down by a label
that the platform's font makes taller than the gap above its field."""


def expected_place(c, shown):
    """Where the control `c` of the table must be, given the controls `shown` so far:
    where it was designed, but for a field whose label (as shown) is taller than the gap
    above the field, which moves down to the label's bottom."""
    label = shown.get(c.get("label")) if c["kind"] == "edit" else None
    if label is not None and label[1] + label[3] > c["top"]:
        return (c["left"], label[1] + label[3])
    return (c["left"], c["top"])
