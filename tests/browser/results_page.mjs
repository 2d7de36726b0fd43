// Opens a user's results page in the system's chromium, checks what it shows, makes choices the
// way a person does (the radio buttons of a version, the beta switch, the save button) and
// checks the saved page.
//
//   node results_page.mjs URL [--expect FIELD=STATE]... [--expect-beta on|off]
//                             [--choose FIELD=STATE]... [--beta on|off] [--screenshot FILE]
//
// FIELD is a version's form field ("s-1003": the stable version of program 1003, "b-1003" its
// beta version); STATE is 1 show, 2 hide this version, 3 hide all versions. Chromium is
// $VELQUIST_CHROMIUM or the first "chromium" on PATH. Exit status 0 when every check held.
import { chromium } from 'playwright-core';
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import process from 'node:process';

const LABELS = { 1: 'Show', 2: 'Hide this version', 3: 'Hide all versions' };

class CheckFailed extends Error {}

function fail(message) {
  throw new CheckFailed(message);
}

function parseArguments(argv) {
  const options = { url: '', expect: [], choose: [], expectBeta: null, beta: null, screenshot: '' };
  const pair = (text) => {
    const match = /^([bs]-[^=]+)=([123])$/.exec(text ?? '');
    if (!match) fail(`expected FIELD=STATE, got "${text}"`);
    return { field: match[1], state: Number(match[2]) };
  };
  const onOff = (text) => {
    if (text !== 'on' && text !== 'off') fail(`expected on or off, got "${text}"`);
    return text === 'on';
  };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--expect') options.expect.push(pair(argv[++i]));
    else if (arg === '--choose') options.choose.push(pair(argv[++i]));
    else if (arg === '--expect-beta') options.expectBeta = onOff(argv[++i]);
    else if (arg === '--beta') options.beta = onOff(argv[++i]);
    else if (arg === '--screenshot') options.screenshot = argv[++i] ?? '';
    else if (!options.url && !arg.startsWith('--')) options.url = arg;
    else fail(`unknown argument "${arg}"`);
  }
  if (!/^https?:\/\//.test(options.url)) fail('the first argument is the page address');
  return options;
}

function findChromium() {
  if (process.env.VELQUIST_CHROMIUM) return process.env.VELQUIST_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  fail('no chromium on PATH');
}

// The radio button of one state of one version, found by its visible label.
function radio(page, field, state) {
  return page.locator(`tr[data-field="${field}"]`).getByLabel(LABELS[state], { exact: true });
}

async function expectState(page, field, state, when) {
  const row = page.locator(`tr[data-field="${field}"]`);
  if ((await row.count()) !== 1) fail(`${when}: no row for ${field}`);
  if (!(await radio(page, field, state).isChecked())) fail(`${when}: ${field} is not "${LABELS[state]}"`);
}

async function expectBeta(page, on, when) {
  const checked = await page.getByRole('switch', { name: 'Show beta versions' }).isChecked();
  if (checked !== on) fail(`${when}: "Show beta versions" is ${checked ? 'on' : 'off'}`);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const executablePath = findChromium();
  // Chromium's sandbox cannot start for root; everyone else keeps it.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  let browser;
  try {
    browser = await chromium.launch({ executablePath, headless: true, args, timeout: 60000 });
  } catch (error) {
    fail(`chromium (${executablePath}) does not start: ${error.message}`);
  }
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(20000);
    const response = await page.goto(options.url);
    if (!response || response.status() !== 200) fail(`${options.url} answered ${response?.status()}`);
    for (const { field, state } of options.expect) await expectState(page, field, state, 'on opening');
    if (options.expectBeta !== null) await expectBeta(page, options.expectBeta, 'on opening');

    for (const { field, state } of options.choose) await radio(page, field, state).check();
    if (options.beta !== null) await page.getByRole('switch', { name: 'Show beta versions' }).setChecked(options.beta);
    if (options.choose.length || options.beta !== null) {
      await Promise.all([page.waitForURL(/[?&]saved=1/), page.getByRole('button', { name: 'Save choices' }).click()]);
      const status = await page.getByRole('status').textContent();
      if (!/saved/.test(status ?? '')) fail(`no confirmation after saving: "${status}"`);
      // What the saved page shows is what was chosen.
      for (const { field, state } of options.choose) await expectState(page, field, state, 'after saving');
      if (options.beta !== null) await expectBeta(page, options.beta, 'after saving');
    }
    if (options.screenshot) await page.screenshot({ path: options.screenshot, fullPage: true });
    console.log(`results page: ${options.expect.length} checks held, ${options.choose.length} choices saved`);
  } finally {
    await browser.close();
  }
}

try {
  await main();
} catch (error) {
  console.error(`results page: ${error.message}`);
  process.exitCode = 1;
}
