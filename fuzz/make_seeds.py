#!/usr/bin/env python3
"""Writes the binary seeds of the model fuzz targets into fuzz/corpus/.

The shipped face models are over a megabyte, far too big to mutate quickly, so
the seeds are small models written here from scratch, in the same FlatBuffers
layout: one that chains every supported operator, one of each face model's
shape (small enough to run), zip bundles of the latter, and the first bytes of
the real bundle when scripts/setup has made it. The outputs are kept in git;
run this again only to change them.
"""
import struct
import sys
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

# Operator codes and option kinds as the TFLite schema numbers them.
ADD, CONCATENATION, CONV_2D, DEPTHWISE_CONV_2D, DEQUANTIZE = 0, 2, 3, 4, 6
MAX_POOL_2D, MUL, RELU, RESHAPE, CUSTOM, PAD, STRIDED_SLICE, PRELU = 17, 18, 19, 22, 32, 34, 45, 54
OPTIONS_KIND = {CONV_2D: 1, DEPTHWISE_CONV_2D: 2, MAX_POOL_2D: 5, CONCATENATION: 10, ADD: 11, RESHAPE: 17,
                MUL: 21, STRIDED_SLICE: 32}
FLOAT32, FLOAT16, INT32 = 0, 1, 2


class Table:
    """fields: {index: (kind, value)}; kind is 'u8', 'i32', or 'ref' to a Table/Vector."""

    def __init__(self, **fields):
        self.fields = fields


class Vector:
    """kind 'i32', 'bytes', 'string' or 'tables'."""

    def __init__(self, kind, items):
        self.kind, self.items = kind, items


def align(buf):
    while len(buf) % 4:
        buf.append(0)


def write(buf, obj):
    """Appends obj and everything it refers to; children come after their
    parent, so every offset points forward as the format wants."""
    align(buf)
    refs = []
    if isinstance(obj, Table):
        fields = {int(k[1:]): v for k, v in obj.fields.items()}
        slots = max(fields) + 1 if fields else 0
        present = sorted(fields)
        vtable = len(buf)
        buf += struct.pack("<HH", 4 + 2 * slots, 4 + 4 * len(present))
        for i in range(slots):
            buf += struct.pack("<H", 4 + 4 * present.index(i) if i in fields else 0)
        align(buf)
        start = len(buf)
        buf += struct.pack("<i", start - vtable)
        for i in present:
            kind, value = fields[i]
            if kind == "u8":
                buf += struct.pack("<Bxxx", value & 0xFF)
            elif kind == "i32":
                buf += struct.pack("<i", value)
            else:
                refs.append((len(buf), value))
                buf += b"\0\0\0\0"
    else:
        start = len(buf)
        if obj.kind == "i32":
            buf += struct.pack("<I", len(obj.items)) + struct.pack(f"<{len(obj.items)}i", *obj.items)
        elif obj.kind in ("bytes", "string"):
            buf += struct.pack("<I", len(obj.items)) + bytes(obj.items) + (b"\0" if obj.kind == "string" else b"")
        else:
            buf += struct.pack("<I", len(obj.items))
            for item in obj.items:
                refs.append((len(buf), item))
                buf += b"\0\0\0\0"
    for slot, child in refs:
        at = write(buf, child)
        struct.pack_into("<I", buf, slot, at - slot)
    return start


class Model:
    def __init__(self):
        self.tensors, self.buffers, self.opcodes, self.operators = [], [b""], [], []

    def tensor(self, name, shape, kind=FLOAT32, data=b""):
        buffer = 0
        if data:
            self.buffers.append(data)
            buffer = len(self.buffers) - 1
        self.tensors.append(Table(f0=("ref", Vector("i32", shape)), f1=("u8", kind), f2=("i32", buffer),
                                  f3=("ref", Vector("string", name.encode()))))
        return len(self.tensors) - 1

    def floats(self, name, shape, values):
        return self.tensor(name, shape, FLOAT32, struct.pack(f"<{len(values)}f", *values))

    def op(self, code, inputs, output, custom_options=None, **options):
        """code: a builtin code, or the name of a custom operator (version 2)."""
        if code not in self.opcodes:
            self.opcodes.append(code)
        fields = dict(f0=("i32", self.opcodes.index(code)), f1=("ref", Vector("i32", inputs)),
                      f2=("ref", Vector("i32", [output])))
        if code in OPTIONS_KIND:
            fields["f3"] = ("u8", OPTIONS_KIND[code])
            fields["f4"] = ("ref", Table(**options))
        if custom_options is not None:
            fields["f5"] = ("ref", Vector("bytes", custom_options))
        self.operators.append(Table(**fields))

    def bytes(self, inputs, outputs):
        graph = Table(f0=("ref", Vector("tables", self.tensors)), f1=("ref", Vector("i32", inputs)),
                      f2=("ref", Vector("i32", outputs)), f3=("ref", Vector("tables", self.operators)))
        root = Table(f0=("i32", 3),
                     f1=("ref", Vector("tables", [opcode_table(c) for c in self.opcodes])),
                     f2=("ref", Vector("tables", [graph])),
                     f4=("ref", Vector("tables", [Table(f0=("ref", Vector("bytes", b))) if b else Table()
                                                  for b in self.buffers])))
        buf = bytearray(b"\0\0\0\0TFL3")
        struct.pack_into("<I", buf, 0, write(buf, root))
        return bytes(buf)


def opcode_table(code):
    if isinstance(code, str):
        return Table(f0=("u8", CUSTOM), f1=("ref", Vector("string", code.encode())), f2=("i32", 2),
                     f3=("i32", CUSTOM))
    return Table(f0=("u8", code), f3=("i32", code))


def flex_map(entries):
    """A FlexBuffers map of ints, floats and int lists, every value 4 bytes wide."""
    buf = bytearray()

    def pad():
        while len(buf) % 4:
            buf.append(0)

    keys = {}
    for key in sorted(entries):
        keys[key] = len(buf)
        buf += key.encode() + b"\0"
    pad()
    lists = {}
    for key, value in sorted(entries.items()):
        if isinstance(value, list):
            buf += struct.pack("<I", len(value))
            lists[key] = len(buf)
            buf += struct.pack(f"<{len(value)}i", *value)
    buf += struct.pack("<I", len(keys))
    key_vector = len(buf)
    for key in sorted(entries):
        buf += struct.pack("<I", len(buf) - keys[key])
    buf += struct.pack("<I", len(buf) - key_vector) + struct.pack("<II", 4, len(entries))
    values = len(buf)
    types = bytearray()
    for key, value in sorted(entries.items()):
        if isinstance(value, list):
            buf += struct.pack("<I", len(buf) - lists[key])
            types.append(11 << 2 | 2)  # a vector of ints
        elif isinstance(value, float):
            buf += struct.pack("<f", value)
            types.append(3 << 2 | 2)
        else:
            buf += struct.pack("<i", value)
            types.append(1 << 2 | 2)
    buf += types
    buf += struct.pack("<I", len(buf) - values) + bytes([9 << 2 | 2, 4])  # the root: a map
    return bytes(buf)


def ramp(count, scale=0.1):
    return [((i % 7) - 3) * scale for i in range(count)]


def conv_options(padding, stride, activation=0):
    return dict(f0=("u8", padding), f1=("i32", stride), f2=("i32", stride), f3=("u8", activation))


SAME, VALID = 0, 1


def every_op_model():
    m = Model()
    x = m.tensor("input", [1, 4, 4, 2])
    pads = m.tensor("pads", [4, 2], INT32, struct.pack("<8i", 0, 0, 1, 1, 1, 1, 0, 0))
    padded = m.tensor("padded", [1, 6, 6, 2])
    m.op(PAD, [x, pads], padded)
    half = m.tensor("conv_w16", [2, 3, 3, 2], FLOAT16, struct.pack("<36e", *ramp(36)))
    weights = m.tensor("conv_w", [2, 3, 3, 2])
    m.op(DEQUANTIZE, [half], weights)
    conv = m.tensor("conv", [1, 4, 4, 2])
    m.op(CONV_2D, [padded, weights, m.floats("conv_b", [2], [0.5, -0.5])], conv, **conv_options(VALID, 1, 1))
    depthwise = m.tensor("depthwise", [1, 4, 4, 2])
    m.op(DEPTHWISE_CONV_2D, [conv, m.floats("dw_w", [1, 3, 3, 2], ramp(18)), -1], depthwise,
         f0=("u8", SAME), f1=("i32", 1), f2=("i32", 1), f3=("i32", 1), f4=("u8", 3))
    prelu = m.tensor("prelu", [1, 4, 4, 2])
    m.op(PRELU, [depthwise, m.floats("alpha", [1, 1, 2], [0.25, 0.1])], prelu)
    added = m.tensor("add", [1, 4, 4, 2])
    m.op(ADD, [prelu, conv], added, f0=("u8", 0))
    pooled = m.tensor("pool", [1, 2, 2, 2])
    m.op(MAX_POOL_2D, [added], pooled, f0=("u8", VALID), f1=("i32", 2), f2=("i32", 2), f3=("i32", 2),
         f4=("i32", 2), f5=("u8", 0))
    joined = m.tensor("concat", [1, 2, 2, 4])
    m.op(CONCATENATION, [pooled, pooled], joined, f0=("i32", -1), f1=("u8", 0))
    relu = m.tensor("relu", [1, 2, 2, 4])
    m.op(RELU, [joined], relu)
    flat = m.tensor("flat", [1, 16])
    m.op(RESHAPE, [relu], flat, f0=("ref", Vector("i32", [1, 16])))
    return m.bytes([x], [flat])


def attention_ops_model():
    """The attention mesh's own operators: a crop of the image placed by its
    points, the points through the crop's matrix, a multiplication and a slice."""
    m = Model()
    x = m.tensor("input", [1, 4, 4, 3])
    points = m.tensor("points", [1, 16, 3])
    m.op(RESHAPE, [x], points, f0=("ref", Vector("i32", [1, 16, 3])))
    scaled = m.tensor("scaled", [1, 16, 3])
    m.op(MUL, [points, m.floats("factor", [1], [0.5])], scaled, f0=("u8", 0))
    matrix = m.tensor("matrix", [1, 4, 4])
    m.op("Landmarks2TransformMatrix", [scaled], matrix,
         custom_options=flex_map({"left_rotation_idx": 1, "right_rotation_idx": 2, "output_height": 2,
                                  "output_width": 2, "scale_x": 1.5, "scale_y": 1.5,
                                  "subset_idxs": [0, 3, 5, 7, 9], "target_rotation_radians": 0.0}))
    crop = m.tensor("crop", [1, 2, 2, 3])
    m.op("TransformTensorBilinear", [x, matrix], crop,
         custom_options=flex_map({"output_height": 2, "output_width": 2}))
    moved = m.tensor("moved", [1, 16, 3])
    m.op("TransformLandmarks", [scaled, matrix], moved)
    begin = m.tensor("begin", [4], INT32, struct.pack("<4i", 0, 0, 1, 0))
    end = m.tensor("end", [4], INT32, struct.pack("<4i", 1, 2, 2, 3))
    steps = m.tensor("steps", [4], INT32, struct.pack("<4i", 1, 1, 1, 1))
    sliced = m.tensor("sliced", [1, 2, 1, 3])
    m.op(STRIDED_SLICE, [crop, begin, end, steps], sliced, f0=("i32", 0), f1=("i32", 0))
    return m.bytes([x], [moved, sliced])


def relu_model():
    m = Model()
    x = m.tensor("input", [1, 2, 2, 1])
    y = m.tensor("output", [1, 2, 2, 1])
    m.op(RELU, [x], y)
    return m.bytes([x], [y])


def detector_model():
    """The face detector's interface: [1,128,128,3] in; 896 boxes of 16 values
    and 896 scores out."""
    m = Model()
    x = m.tensor("input", [1, 128, 128, 3])
    features = m.tensor("features", [1, 32, 32, 14])
    m.op(CONV_2D, [x, m.floats("w1", [14, 1, 1, 3], ramp(42)), m.floats("b1", [14], ramp(14))], features,
         **conv_options(VALID, 4))
    boxes = m.tensor("regressors", [1, 896, 16])
    m.op(RESHAPE, [features], boxes, f0=("ref", Vector("i32", [1, 896, 16])))
    score_map = m.tensor("score_map", [1, 28, 32, 1])
    m.op(CONV_2D, [features, m.floats("w2", [1, 5, 1, 14], ramp(70)), -1], score_map, **conv_options(VALID, 1))
    scores = m.tensor("classificators", [1, 896, 1])
    m.op(RESHAPE, [score_map], scores, f0=("ref", Vector("i32", [1, 896, 1])))
    return m.bytes([x], [boxes, scores])


def landmarks_model():
    """The landmark model's interface: [1,S,S,3] in; 468 points and a face flag out."""
    m = Model()
    x = m.tensor("input", [1, 32, 32, 3])
    points = m.tensor("landmarks", [1, 27, 26, 2])
    m.op(CONV_2D, [x, m.floats("w1", [2, 6, 7, 3], ramp(252, 0.01)), -1], points, **conv_options(VALID, 1))
    grey = m.tensor("grey", [1, 32, 32, 1])
    m.op(CONV_2D, [x, m.floats("w2", [1, 1, 1, 3], [0.3, 0.6, 0.1]), -1], grey, **conv_options(VALID, 1))
    flag = m.tensor("face_flag", [1, 1, 1, 1])
    m.op(MAX_POOL_2D, [grey], flag, f0=("u8", VALID), f1=("i32", 1), f2=("i32", 1), f3=("i32", 32),
         f4=("i32", 32))
    return m.bytes([x], [points, flag])


def zip_bytes(entries, compression):
    from io import BytesIO
    out = BytesIO()
    with zipfile.ZipFile(out, "w", compression) as archive:
        for name, data in entries.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = compression
            archive.writestr(info, data)
    return out.getvalue()


def save(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    detector, landmarks = detector_model(), landmarks_model()
    for name, data in [("every_op.tflite", every_op_model()), ("attention_ops.tflite", attention_ops_model()),
                       ("relu.tflite", relu_model()),
                       ("detector_shape.tflite", detector), ("landmarks_shape.tflite", landmarks)]:
        save("tflite", name, data)
    entries = {"face_detector.tflite": detector, "face_landmarks_with_attention.tflite": landmarks}
    save("model_bundle", "small_stored.task", zip_bytes(entries, zipfile.ZIP_STORED))
    save("model_bundle", "small_deflated.task", zip_bytes(entries, zipfile.ZIP_DEFLATED))
    real = HERE.parent / "resources" / "face_landmarker.task"
    if real.exists():
        head = real.read_bytes()[:4096]
        save("model_bundle", "real_bundle_head.task", head)
        # The detector starts after its local header: 30 bytes plus the name.
        start = 30 + len("face_detector.tflite")
        save("tflite", "real_detector_head.tflite", head[start:])
    else:
        print("no resources/face_landmarker.task; the slices of the real bundle are left as they are",
              file=sys.stderr)


if __name__ == "__main__":
    main()
