# Orca loads this from its settings folder at start. Its debug log is written
# line by line, so that what it has spoken can be read while it runs.
import orca.debug

if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
