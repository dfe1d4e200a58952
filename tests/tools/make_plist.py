#!/usr/bin/env python3
"""Writes a property list with Python's plistlib, the way real tools write them.

usage: make_plist.py OUT JSON-OBJECT
JSON integers become <integer>, strings <string>, booleans <true/>/<false/>, floats <real>.
Keys keep the order given.
"""
import json
import plistlib
import sys

with open(sys.argv[1], "wb") as f:
    plistlib.dump(json.loads(sys.argv[2]), f, sort_keys=False)
