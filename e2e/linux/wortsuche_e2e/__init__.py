"""The end-to-end driver of the Linux build, after its concerns: checks, utf, x11, atspi,
wayland, app, layout, steps, cases and cases_<group>, soak and suite (see README.md beside
driver.py). x11 serves the figures too (bench/linux_figures.py)."""
