#!/usr/bin/env python3
"""rgs --lsp driven over JSON-RPC: every request it answers, on small fixture scripts, and
the bad input it must survive.

    protocol_test.py RGS

Positions are the editor's (UTF-16), lines 0-based as the protocol counts them.
"""
import json
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lsp_client import Client, at, position  # noqa: E402

# Letter case and the first match (labels.rgs, which the Neovim test opens too): GOTO Menu
# lands on line 3 (LBLMenu), not on LBLmenu and not on the later LBLMenu; IF's label menu
# lands on line 2.
with open(os.path.join(HERE, "labels.rgs"), encoding="ascii", newline="") as f:
    LABELS = f.read()

# FOR's five characters: NEXT xy finds FORxy1 (its first five characters are FORxy), NEXT i
# finds "FORi " (the trailing blank dropped); a DO ... WHILE loop back to LBLtop.
LOOPS = ("SET 4 0\n"
         "FORxy1 1 1 2\n"
         "FORi 2 1 2\n"
         "INC 3 1\n"
         "NEXT i 2\n"
         "NEXT xy 1\n"
         "LBLtop\n"
         "WHILE 4 0 done\n"
         "INC 4 1\n"
         "GOTO top\n"
         "DOdone\n"
         "STOP\n")

# UTF-8 with box glyphs and a character outside the BMP (two UTF-16 units, no code page
# 437 code, so it reads as "?").
BOXES = ("DISPLAY \u2554\u2550\u2550\u2557 \U0001F600\n"
         "SET \U0001F600\u2554 1\n"
         "GOTO \u00e9\u263a\n"
         "DISPLY \u2550\n"
         "LBL\u00e9\u263a\n"
         "STOP\n")

# CR line ends only, with a line feed inside one line (appended with echo): the editor
# shows two lines where the interpreter reads one.
CR_ONLY = "SET 1 5\rGOTO end\rDISPLY x\rLBLend\rSTOP\rDISPLAY one\nDISPLAY two\r"

problems = []


def expect(what, got, want):
    if got != want:
        problems.append(f"{what}:\n    got  {json.dumps(got, ensure_ascii=False)}\n    want {json.dumps(want, ensure_ascii=False)}")


def rng(l1, c1, l2, c2):
    return {"start": position(l1, c1), "end": position(l2, c2)}


def by_code(diagnostics):
    return {(d.get("code"), d["range"]["start"]["line"]): d for d in diagnostics}


def uri_of(name):
    return "file:///nonexistent-rgs-test/" + name


def labels(c):
    uri = uri_of("labels.rgs")
    diags = by_code(c.open(uri, LABELS))
    expect("labels: the duplicate marker line", diags.get(("shadowed-marker", 5), {}).get("severity"), 2)
    expect("labels: unknown word's range", diags.get(("unknown-command", 4), {}).get("range"), rng(4, 0, 4, 6))
    expect("labels: the unused lower-case marker is no hint (IF lands there)", ("unused-marker", 2) in diags, False)
    # Go to definition by the label search's rules.
    expect("definition of GOTO Menu", c.result("textDocument/definition", at(uri, 1, 6)),
           {"uri": uri, "range": rng(3, 0, 3, 7)})
    expect("definition of IF's menu", c.result("textDocument/definition", at(uri, 6, 8)),
           {"uri": uri, "range": rng(2, 0, 2, 7)})
    expect("no definition on a plain statement", c.result("textDocument/definition", at(uri, 7, 1)), None)
    # References from a marker line, and from a jump; the later duplicate has none.
    refs = c.result("textDocument/references", at(uri, 3, 2, context={"includeDeclaration": True}))
    expect("references of LBLMenu", [r["range"] for r in refs], [rng(3, 3, 3, 7), rng(1, 5, 1, 9)])
    refs = c.result("textDocument/references", at(uri, 6, 8, context={"includeDeclaration": False}))
    expect("references from IF's label", [r["range"] for r in refs], [rng(6, 7, 6, 11)])
    expect("references of the shadowed LBLMenu",
           c.result("textDocument/references", at(uri, 5, 1, context={"includeDeclaration": False})), [])
    # Hover: where the jump lands and the later match; the shadowed marker; a command word.
    hover = c.result("textDocument/hover", at(uri, 1, 6))
    expect("hover range of GOTO's label", hover["range"], rng(1, 5, 1, 9))
    for text in ("Lands on line 4", "`LBLMenu`", "Line 6 matches too"):
        if text not in hover["contents"]["value"]:
            problems.append(f"hover on GOTO Menu lacks {text!r}: {hover['contents']['value']!r}")
    hover = c.result("textDocument/hover", at(uri, 5, 2))["contents"]["value"]
    if "lands on line 4 instead" not in hover:
        problems.append(f"hover on the shadowed marker: {hover!r}")
    hover = c.result("textDocument/hover", at(uri, 6, 0))["contents"]["value"]
    for text in ("`IF r v label`", "exactly", "error 5"):
        if text not in hover:
            problems.append(f"hover on IF lacks {text!r}: {hover!r}")
    # Completion after a jump word: the labels each the first of its marker lines.
    items = c.result("textDocument/completion", at(uri, 1, 5))["items"]
    expect("labels after GOTO", sorted((i["label"], i["detail"]) for i in items),
           [("Menu", "line 4: LBLMenu"), ("menu", "line 3: LBLmenu")])
    # Rename: accepted, with the marker and every jump that lands on it, the duplicate left.
    edit = c.result("textDocument/rename", at(uri, 1, 6, newName="Start"))
    expect("rename Menu to Start", edit["changes"][uri],
           [{"range": rng(1, 5, 1, 9), "newText": "Start"}, {"range": rng(3, 3, 3, 7), "newText": "Start"}])
    prepared = c.result("textDocument/prepareRename", at(uri, 3, 4))
    expect("prepareRename on the marker", prepared, {"range": rng(3, 3, 3, 7), "placeholder": "Menu"})
    # Refused: LBLmenu renamed Menu would come first, so GOTO Menu would land on it.
    reply = c.request("textDocument/rename", at(uri, 6, 8, newName="Menu"))
    expect("rename that moves another jump", reply.get("error", {}).get("code"), -32803)
    if "line 2" not in reply.get("error", {}).get("message", ""):
        problems.append(f"the refusal names the jump that would move: {reply}")
    reply = c.request("textDocument/rename", at(uri, 1, 6, newName="two words"))
    expect("rename to a name with a blank", reply.get("error", {}).get("code"), -32803)
    # Code action: the nearest command word for the unknown one.
    actions = c.result("textDocument/codeAction", {"textDocument": {"uri": uri}, "range": rng(4, 0, 4, 0),
                                                   "context": {"diagnostics": []}})
    expect("code action for DISPLY", [(a["title"], a["edit"]["changes"][uri]) for a in actions],
           [("Replace DISPLY with DISPLAY", [{"range": rng(4, 0, 4, 6), "newText": "DISPLAY"}])])
    # An incremental change mends it; the diagnostics follow the version.
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                        "contentChanges": [{"range": rng(4, 0, 4, 6), "text": "DISPLAY"}]})
    expect("after the change", ("unknown-command", 4) in by_code(c.diagnostics(uri, 2)), False)
    c.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
    expect("closing clears", c.notification("textDocument/publishDiagnostics",
                                            lambda p: p["uri"] == uri)["diagnostics"], [])


def loops(c, hierarchical):
    uri = uri_of("loops.rgs")
    diags = c.open(uri, LOOPS)
    expect("loops: no finding", diags, [])
    expect("definition of NEXT xy (FORxy1)", c.result("textDocument/definition", at(uri, 5, 6))["range"],
           rng(1, 0, 1, 12))
    expect("definition of NEXT i (FORi with its blank)", c.result("textDocument/definition", at(uri, 4, 5))["range"],
           rng(2, 0, 2, 10))
    expect("definition of WHILE's label", c.result("textDocument/definition", at(uri, 7, 11))["range"],
           rng(10, 0, 10, 6))
    items = c.result("textDocument/completion", at(uri, 4, 5))["items"]
    expect("labels after NEXT", sorted(i["label"] for i in items), ["i", "xy"])
    symbols = c.result("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
    if hierarchical:
        def tree(list_):
            return [[s["name"], s["range"]["start"]["line"], s["range"]["end"]["line"], tree(s.get("children", []))]
                    for s in list_]
        expect("nested symbols", tree(symbols),
               [["FORxy1 1 1 2", 1, 5, [["FORi 2 1 2", 2, 4, []]]], ["DOdone", 6, 10, [["LBLtop", 6, 6, []]]]])
    else:
        expect("flat symbols", [(s["name"], s.get("containerName")) for s in symbols],
               [("FORxy1 1 1 2", None), ("FORi 2 1 2", "FORxy1 1 1 2"), ("DOdone", None), ("LBLtop", "DOdone")])
    folds = c.result("textDocument/foldingRange", {"textDocument": {"uri": uri}})
    expect("folds", [(f["startLine"], f["endLine"]) for f in folds], [(1, 5), (2, 4), (6, 10)])
    edit = c.result("textDocument/rename", at(uri, 2, 3, newName="j"))
    expect("rename i to j", edit["changes"][uri],
           [{"range": rng(2, 3, 2, 4), "newText": "j"}, {"range": rng(4, 5, 4, 6), "newText": "j"}])
    reply = c.request("textDocument/rename", at(uri, 5, 6, newName="abc"))
    expect("a loop label of three characters", reply.get("error", {}).get("code"), -32803)
    # FORi renamed xy: NEXT i would find FORxy1 first instead of its own line.
    reply = c.request("textDocument/rename", at(uri, 4, 5, newName="xy"))
    if reply.get("error", {}).get("code") != -32803 or "line 5" not in reply["error"]["message"]:
        problems.append(f"rename i to xy must be refused for the NEXT in line 5: {reply}")
    hover = c.result("textDocument/hover", at(uri, 4, 5))["contents"]["value"]
    if "first five characters" not in hover or "`FORi`" not in hover:
        problems.append(f"hover on NEXT i: {hover!r}")
    items = c.result("textDocument/completion", at(uri, 0, 4))["items"]
    expect("registers after SET", [i["label"] for i in items], [str(d) for d in range(10)])
    hover = c.result("textDocument/hover", at(uri, 0, 4))["contents"]["value"]
    expect("hover on a register word", hover, "Numeric register `4`.")
    # A forward IF to a label is a jump, not a loop: no fold, and its marker a plain symbol.
    uri = uri_of("forward.rgs")
    c.open(uri, "SET 1 1\nIF 1 1 skip\nDISPLAY no\nLBLskip\nSTOP\n")
    expect("a forward IF folds nothing", c.result("textDocument/foldingRange", {"textDocument": {"uri": uri}}), [])
    symbols = c.result("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
    expect("a forward IF's marker", [(s["name"], s.get("detail", "").startswith("WHILE")) for s in symbols],
           [("LBLskip", False)])


def boxes(c):
    uri = uri_of("boxes.rgs")
    diags = by_code(c.open(uri, BOXES))
    # The emoji is two UTF-16 units and one character of the script.
    expect("a register word after an emoji", diags.get(("no-register", 1), {}).get("range"), rng(1, 4, 1, 7))
    expect("unknown word before a box glyph", diags.get(("unknown-command", 3), {}).get("range"), rng(3, 0, 3, 6))
    expect("definition across UTF-8 labels", c.result("textDocument/definition", at(uri, 2, 6))["range"],
           rng(4, 0, 4, 5))
    hover = c.result("textDocument/hover", at(uri, 2, 5))
    expect("hover range of the label", hover["range"], rng(2, 5, 2, 7))
    if "Lands on line 5" not in hover["contents"]["value"] or "LBL\u00e9\u263a" not in hover["contents"]["value"]:
        problems.append(f"hover on the UTF-8 label: {hover}")
    edit = c.result("textDocument/rename", at(uri, 4, 4, newName="\u2550x"))
    expect("rename to a box glyph", edit["changes"][uri],
           [{"range": rng(2, 5, 2, 7), "newText": "\u2550x"}, {"range": rng(4, 3, 4, 5), "newText": "\u2550x"}])
    reply = c.request("textDocument/rename", at(uri, 4, 4, newName="\U0001F600"))
    expect("a name with no code page 437 code", reply.get("error", {}).get("code"), -32803)


def cr_only(c):
    uri = uri_of("cr.rgs")
    diags = by_code(c.open(uri, CR_ONLY))
    expect("the line feed inside a CR line spans two editor lines",
           diags.get(("line-feed-in-line", 5), {}).get("range"), rng(5, 0, 6, 11))
    expect("unreachable after STOP", diags.get(("unreachable", 5), {}).get("tags"), [1])
    expect("unknown word on a CR line", diags.get(("unknown-command", 2), {}).get("range"), rng(2, 0, 2, 6))
    expect("definition in a CR-only file", c.result("textDocument/definition", at(uri, 1, 6))["range"],
           rng(3, 0, 3, 6))
    # The quick fix adds STOP with the file's own line end, after its last line.
    uri2 = uri_of("nostop.rgs")
    c.open(uri2, "SET 1 1\rDISPLAY x")
    actions = c.result("textDocument/codeAction", {"textDocument": {"uri": uri2}, "range": rng(1, 0, 1, 0),
                                                   "context": {"diagnostics": []}})
    expect("add STOP", [(a["title"], a["edit"]["changes"][uri2]) for a in actions],
           [("Add STOP at the end of the script", [{"range": rng(1, 9, 1, 9), "newText": "\rSTOP"}])])
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri2, "version": 2},
                                        "contentChanges": [{"text": "SET 1 1\rDISPLAY x\rSTOP"}]})
    expect("no finding after the fix", c.diagnostics(uri2, 2), [])


def eight_bit(c, tmp):
    """A file on disk that is not UTF-8 is open in the editor as one character a byte:
    those characters are its bytes (0xC9, a box corner); a UTF-8 file's É is code 144."""
    for name, data, shown in (("latin.rgs", b"SET \xc9 1\r\nSTOP\r\n", "\\xC9"),
                              ("utf8.rgs", "SET \u00c9 1\r\nSTOP\r\n".encode(), "\\x90")):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        text = data.decode("latin-1" if name == "latin.rgs" else "utf-8")
        diags = c.open("file://" + path.replace(" ", "%20"), text)
        expect(f"{name}: the register word as the run reads it",
               [d["message"] for d in diags if d.get("code") == "no-register"],
               [f'SET: "{shown}" names no numeric register'])


def robustness(c):
    uri = uri_of("robust.rgs")
    c.open(uri, "STOP\r\n")
    # Malformed JSON, a header without Content-Length: parse errors with no id.
    c.raw(b"Content-Length: 9\r\n\r\n{bad json")
    expect("malformed JSON", c.reply(None)["error"]["code"], -32700)
    c.raw(b"Content-Type: application/json\r\n\r\n")
    expect("a header without Content-Length", c.reply(None)["error"]["code"], -32700)
    c.send([{"jsonrpc": "2.0", "id": 99, "method": "shutdown"}])
    expect("a batch", c.reply(None)["error"]["code"], -32600)
    c.send({"jsonrpc": "2.0", "id": {"no": 1}, "method": "shutdown"})
    expect("an id that is an object", c.reply(None)["error"]["code"], -32600)
    expect("an unknown method", c.request("rgs/unknown", {})["error"]["code"], -32601)
    c.notify("rgs/unknownNotification", {})
    c.notify("$/cancelRequest", {"id": 1})
    expect("a line past the end", c.request("textDocument/hover", at(uri, 5, 0))["error"]["code"], -32602)
    expect("a document never opened", c.request("textDocument/hover", at(uri_of("none"), 0, 0))["error"]["code"],
           -32602)
    expect("a position that is not a number",
           c.request("textDocument/definition", {"textDocument": {"uri": uri},
                                                 "position": {"line": "x", "character": 0}})["error"]["code"], -32602)
    expect("missing params", c.request("textDocument/hover")["error"]["code"], -32602)
    expect("initialize again", c.request("initialize", {"capabilities": {}})["error"]["code"], -32600)
    # A change past the end is reported in the log, and the server goes on.
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                        "contentChanges": [{"range": rng(9, 0, 9, 1), "text": "x"}]})
    log = c.notification("window/logMessage")
    if "outside the document" not in log["message"]:
        problems.append(f"the log for a change past the end: {log}")
    # A 10 MB document: diagnostics for its last line, and requests on it go on.
    big = "DISPLAY " + "x" * 40 + "\r\n"
    lines = 10 * 1024 * 1024 // len(big)
    big_uri = uri_of("big.rgs")
    diags = c.open(big_uri, big * lines + "DISPLY end\r\n")
    expect("the 10 MB document's findings", [(d["code"], d["range"]["start"]["line"]) for d in diags],
           [("unknown-command", lines), ("no-stop", lines)])
    expect("hover on its last line", c.result("textDocument/hover", at(big_uri, lines - 1, 1))["range"],
           rng(lines - 1, 0, lines - 1, 7))
    c.notify("textDocument/didClose", {"textDocument": {"uri": big_uri}})
    # The server still answers after all of it.
    expect("still answering", c.result("textDocument/hover", at(uri, 0, 1))["range"], rng(0, 0, 0, 4))


def lifecycle(rgs):
    c = Client(rgs)
    expect("a request before initialize", c.request("textDocument/hover", at("x", 0, 0))["error"]["code"], -32002)
    result = c.initialize()
    caps = result["capabilities"]
    for cap in ("hoverProvider", "completionProvider", "definitionProvider", "referencesProvider",
                "documentSymbolProvider", "renameProvider", "codeActionProvider", "foldingRangeProvider"):
        if cap not in caps:
            problems.append(f"initialize does not offer {cap}")
    expect("position encoding", caps.get("positionEncoding"), "utf-16")
    c.result("shutdown")
    expect("a request after shutdown", c.request("textDocument/hover", at("x", 0, 0))["error"]["code"], -32600)
    c.notify("exit")
    expect("status after shutdown and exit", c.wait(), 0)
    # Exit without shutdown, and the editor closing the stream: status 1.
    c = Client(rgs)
    c.initialize()
    c.notify("exit")
    expect("status after exit without shutdown", c.wait(), 1)
    c = Client(rgs)
    c.initialize()
    c.proc.stdin.close()
    expect("status when the stream ends", c.wait(), 1)


def main():
    rgs = os.path.abspath(sys.argv[1])
    lifecycle(rgs)
    with tempfile.TemporaryDirectory(prefix="rgs lsp ") as tmp:
        for hierarchical in (True, False):
            c = Client(rgs)
            c.initialize({"textDocument": {"documentSymbol": {"hierarchicalDocumentSymbolSupport": hierarchical}}})
            loops(c, hierarchical)
            if hierarchical:
                labels(c)
                boxes(c)
                cr_only(c)
                eight_bit(c, tmp)
                robustness(c)
            expect("status", c.close(), 0)
    for p in problems:
        print(p)
    if problems:
        return 1
    print("every request answered as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
