#!/usr/bin/python3
"""Builds the page's variable Atkinson Hyperlegible Next and Mono fonts.

The fonts are published on npm as seven static TrueType weights per style
(@expo-google-fonts/*). The variable builds on npm (@fontsource-variable/*)
are cut into unicode-range subsets that together miss characters we show
(combining marks, ≤ ≥ ≠ ∞ π μ Ω ...), so we rebuild one variable font per
family and style from the full static weights: the seven weights become the
masters of a wght axis 200–800 whose default is Regular (400).

    SOURCE_DATE_EPOCH=1765843200 /usr/bin/python3 tools/build_fonts.py [OUT_DIR]

OUT_DIR defaults to page/demo/fonts. Output is byte-for-byte reproducible: the
font timestamps come from SOURCE_DATE_EPOCH (or, without it, from the source
fonts). Needs npm (registry access) and fontTools.
"""

import base64
import hashlib
import io
import os
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from fontTools.designspaceLib import (AxisDescriptor, DesignSpaceDocument,
                                      InstanceDescriptor, SourceDescriptor)
from fontTools.misc.timeTools import epoch_diff
from fontTools.otlLib.builder import buildStatTable
from fontTools.ttLib import TTFont
from fontTools import varLib

REPO = Path(__file__).resolve().parent.parent

# Source packages, pinned by version and by the integrity npm publishes for
# them, so a re-run reads exactly the same bytes.
PACKAGES = {
    "AtkinsonHyperlegibleNext": (
        "@expo-google-fonts/atkinson-hyperlegible-next", "0.4.1",
        "sha512-tA5NUQCrb4GnQ8kvghyF6Kqw72zr4zSNmMwhCTcHlsu/jE5JoF8Fje5/WwL44y17Lue99pG9cyq3PW5X/7ZDng=="),
    "AtkinsonHyperlegibleMono": (
        "@expo-google-fonts/atkinson-hyperlegible-mono", "0.4.1",
        "sha512-RNEAOW3LdEJ493vEtaTBl5+DseEgrDWmOndYxflHoRwNRhJM1McQbso/skJLDmpKOs6wbD/Rj3FB4dxUla8HIA=="),
}

# The static weights in each package, named as in its folder names.
WEIGHTS = [(200, "ExtraLight"), (300, "Light"), (400, "Regular"), (500, "Medium"),
           (600, "SemiBold"), (700, "Bold"), (800, "ExtraBold")]
DEFAULT_WEIGHT = 400

# Characters the subset builds lack, the reason for this build: it stops if
# any is missing from a result. µ is the Greek mu (U+03BC): the fonts have no
# glyph for the micro sign U+00B5.
REQUIRED = ("\u2264\u2265\u2260\u221e"        # ≤ ≥ ≠ ∞
            "\u03c0\u03bc\u03a9"                # π μ Ω
            "\u0300\u0301\u0302\u0303\u0308")  # combining grave, acute, circumflex, tilde, diaeresis

WINDOWS_EN = ((3, 1, 0x409),)
OVERLAP_SIMPLE = 0x40      # glyf point flag, on a glyph's first point
OVERLAP_COMPOUND = 0x400   # glyf component flag

# varLib requires a glyph's point flags to be equal in all masters, and leaves
# a glyph whose flags differ without variations, silently (the italic "!" at
# least). The overlap bit is the only one that differs, so it is cleared on
# every master and put back on the default outlines afterwards (FreeType
# renders overlapping contours more cleanly with it).


def fetch(package, version, integrity, workdir):
    """Downloads the package tarball with npm and checks its integrity."""
    subprocess.run(["npm", "pack", "--ignore-scripts", "--silent",
                    "--pack-destination", workdir, f"{package}@{version}"],
                   cwd=workdir, check=True, stdout=subprocess.DEVNULL)
    name = package.lstrip("@").replace("/", "-") + f"-{version}.tgz"
    data = (Path(workdir) / name).read_bytes()
    digest = "sha512-" + base64.b64encode(hashlib.sha512(data).digest()).decode()
    if digest != integrity:
        sys.exit(f"{name}: integrity {digest} does not match the pinned {integrity}")
    return tarfile.open(fileobj=io.BytesIO(data))


def read_member(tar, path):
    """The bytes of one file of the tarball, read without unpacking it."""
    return tar.extractfile(tar.getmember("package/" + path)).read()


def style_name(weight_name, italic):
    """Subfamily name as the sources spell it: "Bold Italic", "Italic", "Light"."""
    if not italic:
        return weight_name
    return "Italic" if weight_name == "Regular" else weight_name + " Italic"


def default_master(masters):
    return masters[[weight for weight, _ in WEIGHTS].index(DEFAULT_WEIGHT)]


def load_master(tar, family, weight, weight_name, italic):
    suffix = "_Italic" if italic else ""
    folder = f"{weight}{weight_name}{suffix}"
    return TTFont(io.BytesIO(read_member(tar, f"{folder}/{family}_{folder}.ttf")))


def overlap_flags(font):
    """Per glyph, the overlap bits of its point flags or component flags."""
    glyf = font["glyf"]
    flags = {}
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            flags[name] = [c.flags & OVERLAP_COMPOUND for c in glyph.components]
        elif glyph.numberOfContours > 0:
            flags[name] = [f & OVERLAP_SIMPLE for f in glyph.flags]
    return flags


def apply_overlap_flags(font, flags, on):
    """Sets (on=True) or clears the overlap bits recorded in `flags`."""
    glyf = font["glyf"]
    for name, bits in flags.items():
        glyph = glyf[name]
        if glyph.isComposite():
            for component, bit in zip(glyph.components, bits):
                component.flags = component.flags | bit if on else component.flags & ~bit
        else:
            for i, bit in enumerate(bits):
                glyph.flags[i] = glyph.flags[i] | bit if on else glyph.flags[i] & ~bit


def designspace(masters, italic):
    """The wght axis, one source per static weight and a named instance each."""
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag = "Weight", "wght"
    axis.minimum, axis.default, axis.maximum = WEIGHTS[0][0], DEFAULT_WEIGHT, WEIGHTS[-1][0]
    axis.labelNames = {"en": "Weight"}
    doc.addAxis(axis)
    for (weight, weight_name), font in zip(WEIGHTS, masters):
        source = SourceDescriptor()
        source.font = font
        source.name = weight_name
        source.location = {"Weight": weight}
        doc.addSource(source)
        instance = InstanceDescriptor()
        instance.styleName = style_name(weight_name, italic)
        instance.location = {"Weight": weight}
        doc.addInstance(instance)
    return doc


def name_id(font, text, reuse):
    """A Windows English name record holding `text`: one of the IDs in `reuse`
    if it already says so, else a new ID from 256 up."""
    table = font["name"]
    for nid in reuse:
        if table.getName(nid, *WINDOWS_EN[0]) and table.getDebugName(nid) == text:
            return nid
    for record in table.names:
        if record.nameID >= 256 and record.toUnicode() == text:
            return record.nameID
    return table.addName(text, platforms=WINDOWS_EN)


def name_font(vf, family, italic):
    """Family names stay the default master's (nameIDs 1, 2, 4, 6, 25 already
    read e.g. "Atkinson Hyperlegible Next" / "Italic"); the axis and instance
    names varLib added, in Windows and Mac copies, are rewritten once each in
    Windows English, and the STAT table is rebuilt to describe the new axis."""
    table = vf["name"]
    table.names = [r for r in table.names if r.platformID == 3 and r.nameID < 256]
    fvar = vf["fvar"]
    fvar.axes[0].axisNameID = name_id(vf, "Weight", ())
    for (_, weight_name), instance in zip(WEIGHTS, fvar.instances):
        style = style_name(weight_name, italic)
        instance.subfamilyNameID = name_id(vf, style, (2,))
        instance.postscriptNameID = name_id(vf, f"{family}-{style.replace(' ', '')}", (6,))
    ital_value = ({"value": 1, "name": "Italic"} if italic else
                  {"value": 0, "name": "Roman", "flags": 0x2, "linkedValue": 1})
    wght_values = [{"value": w, "name": n} for w, n in WEIGHTS]
    for value in wght_values:
        if value["value"] == DEFAULT_WEIGHT:
            value.update(flags=0x2, linkedValue=700)  # "Regular" is elided
    buildStatTable(vf, [
        {"tag": "wght", "name": "Weight", "values": wght_values},
        {"tag": "ital", "name": "Italic", "values": [ital_value]},
    ], windowsNames=True, macNames=False)


def build(tar, family, italic, timestamp):
    masters = [load_master(tar, family, w, n, italic) for w, n in WEIGHTS]
    overlaps = overlap_flags(default_master(masters))
    for master in masters:
        apply_overlap_flags(master, overlap_flags(master), on=False)
        del master["STAT"]  # describes one static weight; rebuilt below
    vf = varLib.build(designspace(masters, italic), exclude=["STAT"])[0]
    apply_overlap_flags(vf, overlaps, on=True)
    name_font(vf, family, italic)
    if timestamp is not None:
        vf["head"].modified = timestamp
    check(vf, masters)
    return vf


def check(vf, masters):
    """Stops the build if the result lost characters, glyph variations or the
    expected axis."""
    default = default_master(masters)
    lightest, boldest = masters[0]["glyf"], masters[-1]["glyf"]
    static = [name for name in vf.getGlyphOrder() if name not in vf["gvar"].variations
              and lightest[name].getCoordinates(lightest)[0] !=
              boldest[name].getCoordinates(boldest)[0]]
    require(not static, f"glyphs left without variations: {static}")
    axis = vf["fvar"].axes[0]
    require((axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue) ==
            ("wght", WEIGHTS[0][0], DEFAULT_WEIGHT, WEIGHTS[-1][0]), "wrong wght axis")
    cmap = vf.getBestCmap()
    require(cmap == default.getBestCmap(), "character map differs from the sources")
    missing = [c for c in REQUIRED if ord(c) not in cmap]
    require(not missing, f"missing characters: {missing}")


def require(condition, message):
    if not condition:
        sys.exit("build_fonts: " + message)


def save(font, path):
    """Serialises with fixed timestamps so equal inputs give equal bytes."""
    buffer = io.BytesIO()
    font.recalcTimestamp = False
    font.save(buffer, reorderTables=True)
    path.write_bytes(buffer.getvalue())
    print(f"{path}: {path.stat().st_size} bytes")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "page/demo/fonts"
    out.mkdir(parents=True, exist_ok=True)
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    # Without SOURCE_DATE_EPOCH the sources' own modification date is kept.
    timestamp = None if epoch is None else int(epoch) - epoch_diff
    with tempfile.TemporaryDirectory() as workdir:
        for family, (package, version, integrity) in PACKAGES.items():
            tar = fetch(package, version, integrity, workdir)
            for italic in (False, True):
                vf = build(tar, family, italic, timestamp)
                save(vf, out / (family + ("-Italic" if italic else "") + ".ttf"))
            (out / f"OFL-{family}.txt").write_bytes(read_member(tar, "LICENSE_FONT"))


if __name__ == "__main__":
    main()
