#!/usr/bin/env python3
"""Draws the tool-bar pictures of the record windows (18 by 18 pixels).

Run it in this folder to write the PNG files; they are kept in the tree, so
the build does not need it. The drawing routines are those of the control
pictures (module/controls/images).
"""
import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "control_images", os.path.join(_here, "..", "..", "controls", "images", "make_images.py"))
ci = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ci)

canvas, rect, frame, line, triangle, ring, write_png = (
    ci.canvas, ci.rect, ci.frame, ci.line, ci.triangle, ci.ring, ci.write_png)
NAVY, BLUE, GREEN, RED, DARK, WHITE, YELLOW, BROWN = (
    ci.NAVY, ci.BLUE, ci.GREEN, ci.RED, ci.DARK, ci.WHITE, ci.YELLOW, ci.BROWN)
GREY = (150, 150, 150, 255)
LIGHT = (225, 232, 240, 255)
PAPER = (252, 252, 246, 255)


def sheet(img, x0=2, y0=1, x1=12, y1=16):
    rect(img, x0, y0, x1, y1, PAPER)
    frame(img, x0, y0, x1, y1, DARK)
    for y in range(y0 + 4, y1 - 1, 3):
        line(img, x0 + 2, y, x1 - 2, y, GREY)


def add():
    img = canvas(18, 18)
    sheet(img)
    rect(img, 11, 8, 13, 16, GREEN)
    rect(img, 8, 11, 16, 13, GREEN)
    return img


def query():
    img = canvas(18, 18)
    ring(img, 7, 7, 5, NAVY, fill=(210, 230, 250, 255))
    line(img, 11, 11, 15, 15, BROWN, 2)
    return img


def edit():
    img = canvas(18, 18)
    sheet(img)
    # a pencil across the sheet
    line(img, 7, 14, 15, 6, (230, 170, 40, 255), 2)
    line(img, 14, 5, 16, 7, RED, 2)
    line(img, 6, 15, 7, 14, DARK)
    return img


def printer():
    img = canvas(18, 18)
    rect(img, 5, 1, 12, 6, PAPER)
    frame(img, 5, 1, 12, 6, DARK)
    rect(img, 1, 6, 16, 12, LIGHT)
    frame(img, 1, 6, 16, 12, DARK)
    rect(img, 13, 8, 14, 9, GREEN)
    rect(img, 5, 11, 12, 16, PAPER)
    frame(img, 5, 11, 12, 16, DARK)
    line(img, 7, 13, 10, 13, GREY)
    return img


def refresh():
    img = canvas(18, 18)
    ring(img, 8, 9, 6, GREEN)
    # break the ring at the top right and put an arrow head there
    rect(img, 9, 1, 15, 6, ci.T)
    triangle(img, [(9, 0), (9, 6), (14, 3)], GREEN)
    return img


def save():
    img = canvas(18, 18)
    rect(img, 1, 1, 16, 16, BLUE)
    frame(img, 1, 1, 16, 16, NAVY)
    rect(img, 4, 1, 13, 7, WHITE)
    rect(img, 10, 2, 12, 6, NAVY)
    rect(img, 4, 10, 13, 16, LIGHT)
    return img


def cancel():
    img = canvas(18, 18)
    # a curved arrow turning back to the left: the changes are undone
    for y, (x0, x1) in enumerate([(6, 11), (4, 13), (3, 14), (14, 15), (14, 15), (14, 15), (13, 15), (12, 14),
                                  (10, 13), (5, 11)], start=4):
        line(img, x0, y, x1, y, RED)
    for y in range(5, 8):
        line(img, 3, y, 4, y, ci.T)
    triangle(img, [(1, 6), (7, 1), (7, 11)], RED)
    return img


def calculator():
    img = canvas(18, 18)
    rect(img, 3, 1, 14, 16, (90, 90, 100, 255))
    rect(img, 5, 3, 12, 6, (200, 230, 200, 255))
    for y in (8, 11, 14):
        for x in (5, 8, 11):
            rect(img, x, y, x + 1, y + 1, WHITE)
    rect(img, 11, 14, 12, 15, (240, 150, 60, 255))
    return img


def colour_filter():
    img = canvas(18, 18)
    # a funnel in three colour bands
    for y in range(2, 10):
        inset = (y - 2) * 5 // 8
        colour = RED if y < 4 else ((240, 200, 40, 255) if y < 7 else GREEN)
        line(img, 1 + inset, y, 16 - inset, y, colour)
    rect(img, 7, 10, 10, 16, BLUE)
    frame(img, 1, 2, 16, 2, DARK)
    return img


def paper_clip(img, colour):
    # a clip standing on the sheet: two long sides joined by round ends
    line(img, 8, 3, 8, 13, colour)
    line(img, 8, 13, 10, 15, colour)
    line(img, 10, 15, 12, 13, colour)
    line(img, 12, 13, 12, 5, colour)
    line(img, 12, 5, 11, 3, colour)
    line(img, 11, 3, 10, 5, colour)
    line(img, 10, 5, 10, 11, colour)


def attachment_none():
    # image 16: the document has no attachment, a faint clip on a blank sheet
    img = canvas(18, 18)
    rect(img, 2, 1, 12, 16, PAPER)
    frame(img, 2, 1, 12, 16, GREY)
    paper_clip(img, GREY)
    return img


def attachment_present():
    # image 17: the document has attachments, a dark clip on a written sheet and a green mark
    img = canvas(18, 18)
    sheet(img)
    paper_clip(img, NAVY)
    # a round green mark with a white tick at the lower right
    ring(img, 13, 13, 4, DARK, fill=GREEN)
    line(img, 11, 13, 12, 14, WHITE)
    line(img, 12, 14, 15, 11, WHITE)
    return img


PICTURES = {
    "btnAdd": add(),
    "btnQuery": query(),
    "btnEdit": edit(),
    "btnPrint": printer(),
    "btnReFresh": refresh(),
    "btnOK": save(),
    "btnCancel": cancel(),
    "btnCalc": calculator(),
    "btnColorQuery": colour_filter(),
    "attach16": attachment_none(),
    "attach17": attachment_present(),
}

if __name__ == "__main__":
    for name, img in PICTURES.items():
        write_png(os.path.join(_here, name + ".png"), img)
