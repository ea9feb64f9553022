// A small W3C WebDriver client for WebKitWebDriver, which launches the app with
// --automation and drives its main view.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

function childrenOf(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number));
  } catch {
    return [];
  }
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`);

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `check` until it gives something truthy; `what` (or what it returns, at the time) names the wait
// in the failure.
export async function until(check, what, timeoutMs = 60000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

export class Driver {
  // `wrapper`: a program and its arguments that start the app in its place (prlimit, say).
  static async launch(binary, env, wrapper = []) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=local'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    proc.stderr.on('data', (d) => { log += d; });
    const driver = new Driver(`http://127.0.0.1:${port}`, proc, () => log);
    await until(() => fetch(`${driver.base}/status`).then((r) => r.ok, () => false), 'WebKitWebDriver');
    const { sessionId } = await driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': wrapper.length
        ? { binary: wrapper[0], args: [...wrapper.slice(1), binary, '--automation'] }
        : { binary, args: ['--automation'] } } },
    });
    driver.id = sessionId;
    return driver;
  }

  // The app started here, beside its driver, with an inspector server of its own, which the driver connects to:
  // so when the page's process ends (WebKit then ends the session it had), `again()` drives the same window on.
  static async beside(binary, env) {
    const target = `127.0.0.1:${await freePort()}`;
    const app = spawn(binary, ['--automation'], { env: { ...env, WEBKIT_INSPECTOR_SERVER: target },
      stdio: ['ignore', 'ignore', 'ignore'] });
    try {
      const driver = await Driver.connect(target, env);
      driver.app = app;
      return driver;
    } catch (error) {
      app.kill('SIGKILL');
      throw error;
    }
  }

  // A driver on the app listening at `target`, in a new session once the app takes one.
  static async connect(target, env) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${target}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    proc.stderr.on('data', (d) => { log += d; });
    const driver = new Driver(`http://127.0.0.1:${port}`, proc, () => log);
    driver.target = target;
    driver.env = env;
    try {
      await until(() => fetch(`${driver.base}/status`).then((r) => r.ok, () => false), 'WebKitWebDriver');
      driver.id = (await until(() => driver.request('POST', '/session', { capabilities: {} }).catch(() => null),
        () => `a session on the app at ${target}\n${log}`)).sessionId;
      return driver;
    } catch (error) {
      await driver.end();
      throw error;
    }
  }

  // A new session on the app started beside this driver, in place of one WebKit ended.
  async again() {
    const next = await Driver.connect(this.target, this.env);
    await this.end();
    Object.assign(this, { base: next.base, proc: next.proc, log: next.log, id: next.id });
  }

  // The driver's own process ended.
  async end() {
    this.proc.kill();
    await new Promise((r) => (this.proc.exitCode !== null || this.proc.signalCode !== null ? r() : this.proc.once('exit', r)));
    this.proc.stderr.destroy();
  }

  // The app's processes: the one started beside the driver, or those the driver started.
  apps() { return this.app ? [this.app.pid] : childrenOf(this.proc.pid); }

  constructor(base, proc, log) {
    this.base = base;
    this.proc = proc;
    this.log = log;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(90000),  // a driver or app that stalls fails the test
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}\n${this.log()}`);
    return answer.value;
  }

  session(method, path, body) { return this.request(method, `/session/${this.id}${path}`, body); }

  // Runs `source` (a function body; awaits a returned promise) in the current view.
  run(source, ...args) { return this.session('POST', '/execute/sync', { script: source, args }); }

  handles() { return this.session('GET', '/window/handles'); }

  // The app this driver started, killed at once (SIGKILL), as a crash or a power cut would end it; then the
  // driver is ended too.
  async kill() {
    const apps = this.apps();
    for (const pid of apps.filter(alive)) process.kill(pid, 'SIGKILL');
    await until(() => !apps.some(alive), 'the app to end', 10000);
    await this.end();
  }

  // Ends the session, which closes the app; an app still there after that is ended too,
  // so no window outlives its test or keeps the page's ports.
  async quit() {
    const apps = this.apps();
    await this.session('DELETE', '').catch(() => {});
    await until(() => !apps.some(alive), 'the app to close', 10000).catch(() => {
      for (const pid of apps.filter(alive)) process.kill(pid, 'SIGKILL');
    });
    await this.end();
    await until(() => !apps.some(alive), 'the app to end', 10000);
  }
}
