"""The scenarios of the table by name: each case module registers its own with @scenario."""

SCENARIOS = {}


def scenario(name):
    def register(f):
        SCENARIOS[name] = f
        return f
    return register
