// Which companies a build carries. A shop's executable must not hold another shop's token,
// connection record or accountant credentials, so the settings name the companies the build
// carries (BUILD_COMPANIES, codes as typed in BUSCAR EMPRESA) and everything keyed by another
// company is left out of the staged settings. More than one company in a build is refused
// unless BUILD_SEVERAL_COMPANIES is true (the sandbox's demo shops, a chain's shared build).
//
// CLI: node companies.js --left-out <settings.json>  prints the secrets the build leaves out,
// one per line (the release scans its asset table for them).
'use strict';

const DESCRIPTOR_FIELDS = ['usuario', 'contrasenia', 'servidor', 'baseddatos', 'bdkey'];

class CompanyError extends Error {}

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function isDescriptor(v) {
  return isRecord(v) && DESCRIPTOR_FIELDS.some((k) => k in v);
}

function pick(table, keys) {
  const out = {};
  for (const k of keys) if (Object.prototype.hasOwnProperty.call(table, k)) out[k] = table[k];
  return out;
}

// Every string anywhere in `v` that is long enough to be a credential rather than a word the pages may hold.
function secretsOf(v, into = new Set()) {
  if (typeof v === 'string') {
    if (v.length >= 8) into.add(v);
  } else if (Array.isArray(v)) {
    v.forEach((x) => secretsOf(x, into));
  } else if (isRecord(v)) {
    Object.values(v).forEach((x) => secretsOf(x, into));
  }
  return into;
}

// settings → { settings: what the build carries, leftOut: secrets of the companies it does not }.
// Throws CompanyError with the message the build prints.
function carriedCompanies(settings) {
  const directory = isRecord(settings.COMPANY_DIRECTORY) ? settings.COMPANY_DIRECTORY : {};
  const profiles = isRecord(settings.COMPANY_PROFILES) ? settings.COMPANY_PROFILES : {};
  const headers = isRecord(settings.TICKET_CABECERAS) ? settings.TICKET_CABECERAS : {};
  const named = settings.BUILD_COMPANIES;
  if (!Array.isArray(named) || named.length === 0 || !named.every((c) => typeof c === 'string' && c)) {
    throw new CompanyError(
      'BUILD_COMPANIES must list the company codes this build carries (codes of COMPANY_DIRECTORY)',
    );
  }
  const missing = named.filter((c) => !Object.prototype.hasOwnProperty.call(directory, c));
  if (missing.length) {
    throw new CompanyError(
      `BUILD_COMPANIES names ${missing.join(', ')}, which COMPANY_DIRECTORY does not hold`,
    );
  }
  const codes = [...new Set(named)];
  const tokens = [...new Set(codes.map((c) => directory[c]))];
  if (tokens.length > 1 && settings.BUILD_SEVERAL_COMPANIES !== true) {
    throw new CompanyError(
      `BUILD_COMPANIES names ${tokens.length} companies (${codes.join(', ')}): a shop's build ` +
        'carries one; set BUILD_SEVERAL_COMPANIES to true when one build is meant for several',
    );
  }

  const carried = { ...settings };
  carried.COMPANY_DIRECTORY = pick(directory, codes);
  carried.COMPANY_PROFILES = pick(profiles, tokens);
  carried.TICKET_CABECERAS = pick(headers, tokens);
  for (const k of ['EMPRESA_PAGO_EXACTO', 'EMPRESA_VENDEDOR_POR_VENTA']) {
    if (typeof settings[k] === 'string' && settings[k] && !tokens.includes(settings[k])) carried[k] = '';
  }

  // The accountant descriptor is either one for the deployment or a table by company code;
  // the page holds one, so the carried companies must share it.
  const accountant = settings.ACCOUNTANT_SERVICE;
  const accountantLeftOut = [];
  if (isRecord(accountant) && !isDescriptor(accountant)) {
    const mine = codes.filter((c) => isDescriptor(accountant[c])).map((c) => accountant[c]);
    const distinct = [...new Set(mine.map((d) => JSON.stringify(d)))];
    if (distinct.length > 1) {
      throw new CompanyError(
        `ACCOUNTANT_SERVICE gives the companies of this build different descriptors (${codes.join(', ')}); ` +
          'the accountant page holds one',
      );
    }
    carried.ACCOUNTANT_SERVICE = mine.length ? mine[0] : {};
    for (const [c, d] of Object.entries(accountant)) if (!codes.includes(c)) accountantLeftOut.push(d);
  }

  const kept = secretsOf([carried.COMPANY_DIRECTORY, carried.COMPANY_PROFILES, carried.ACCOUNTANT_SERVICE]);
  const dropped = secretsOf([
    Object.entries(directory)
      .filter(([c, t]) => !codes.includes(c) && !tokens.includes(t))
      .map(([, t]) => t),
    Object.entries(profiles)
      .filter(([t]) => !tokens.includes(t))
      .map(([, p]) => p),
    accountantLeftOut,
  ]);
  // A value two companies share (a common folder name, say) is not the other company's secret.
  const leftOut = [...dropped].filter((s) => !kept.has(s)).sort();
  return { settings: carried, leftOut };
}

module.exports = { carriedCompanies, CompanyError };

if (require.main === module) {
  const a = process.argv.slice(2);
  if (a[0] !== '--left-out' || !a[1]) {
    process.stderr.write('usage: companies.js --left-out <settings.json>\n');
    process.exit(2);
  }
  try {
    const { leftOut } = carriedCompanies(JSON.parse(require('fs').readFileSync(a[1], 'utf8')));
    for (const s of leftOut) process.stdout.write(s + '\n');
  } catch (e) {
    process.stderr.write(`companies: ${e.message}\n`);
    process.exit(1);
  }
}
