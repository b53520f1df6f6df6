// node extract_face_models.js PACKAGE_DIR OUT_DIR
// Reads the byte ranges of the packed assets from the package's loader script,
// cuts out the face models and checks their sha256.
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [pkg, outDir] = process.argv.slice(2);
const loader = fs.readFileSync(path.join(pkg, 'face_mesh_solution_packed_assets_loader.js'), 'utf8');
const data = fs.readFileSync(path.join(pkg, 'face_mesh_solution_packed_assets.data'));

const ranges = {};
const entry = /"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)/g;
for (let m; (m = entry.exec(loader)) !== null;) {
  ranges[path.basename(m[1])] = [Number(m[2]), Number(m[3])];
}

const wanted = [
  ['face_detection_short_range.tflite', 'face_detector.tflite',
   '3bc182eb9f33925d9e58b5c8d59308a760f4adea8f282370e428c51212c26633'],
  ['face_landmark.tflite', 'face_landmarks_detector.tflite',
   'c603fa6149219a3e9487dc9abd7a0c24474c77263273d24868378cdf40aa26d1'],
  ['face_landmark_with_attention.tflite', 'face_landmarks_with_attention.tflite',
   '883b7411747bac657c30c462d305d312e9dec6adbf8b85e2f5d8d722fca9455d'],
];

fs.mkdirSync(outDir, { recursive: true });
for (const [source, target, sha] of wanted) {
  const range = ranges[source];
  if (!range) throw new Error(`the loader lists no ${source}`);
  const [start, end] = range;
  if (!(start < end && end <= data.length)) throw new Error(`bad range for ${source}`);
  const bytes = data.subarray(start, end);
  const digest = crypto.createHash('sha256').update(bytes).digest('hex');
  if (digest !== sha) throw new Error(`${source}: sha256 ${digest}, expected ${sha}`);
  fs.writeFileSync(path.join(outDir, target), bytes);
}
