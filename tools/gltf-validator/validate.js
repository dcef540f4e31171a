// Validates .glb files with the Khronos glTF validator: prints each file's counts of errors,
// warnings, infos and hints, and each error; exits with 1 when any file has an error, 2 when
// a file cannot be read or the validator is not installed.
'use strict';
const fs = require('fs');
let validator;
try {
  validator = require('gltf-validator');
} catch (e) {
  console.error('gltf-validator is not installed (run scripts/install-deps)');
  process.exit(2);
}

async function main(files) {
  let failed = false;
  for (const file of files) {
    let bytes;
    try {
      bytes = new Uint8Array(fs.readFileSync(file));
    } catch (e) {
      console.error(`${file}: ${e.message}`);
      process.exit(2);
    }
    const report = await validator.validateBytes(bytes, { maxIssues: 100 });
    const i = report.issues;
    console.log(`${file}\terrors ${i.numErrors}\twarnings ${i.numWarnings}\tinfos ${i.numInfos}\thints ${i.numHints}`);
    for (const m of i.messages) {
      if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''}: ${m.message}`);
    }
    if (i.numErrors > 0) failed = true;
  }
  process.exit(failed ? 1 : 0);
}

main(process.argv.slice(2)).catch((e) => {
  console.error(e.message);
  process.exit(2);
});
