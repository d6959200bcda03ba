#!/usr/bin/env bash
# Creates the role and the database of a Movexa centre on an existing PostgreSQL server.
#
#   scripts/setup-postgres.sh [--host HOST] [--port PORT] [--admin USER] [ROLE [DATABASE]]
#
# ROLE and DATABASE default to "movexa". The new role's password is asked for (or taken from
# MOVEXA_DB_PASSWORD); it never goes on a command line. Without --host the script connects
# through the local socket, as the postgres account when run as root. The administrator's own
# password, if one is needed, comes from PGPASSWORD or ~/.pgpass as for any psql.
# Running it again changes nothing that exists.
set -euo pipefail

host="" port="" admin=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --admin) admin="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    --*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
role="${1:-movexa}"
database="${2:-${role}}"

if [ -z "${MOVEXA_DB_PASSWORD:-}" ]; then
  read -r -s -p "Password for role ${role}: " MOVEXA_DB_PASSWORD; echo
  read -r -s -p "Again: " again; echo
  [ "$MOVEXA_DB_PASSWORD" = "$again" ] || { echo "The passwords differ." >&2; exit 1; }
fi
[ -n "$MOVEXA_DB_PASSWORD" ] || { echo "An empty password is not allowed." >&2; exit 1; }
export MOVEXA_DB_PASSWORD

psql_args=(-X -q -v ON_ERROR_STOP=1 -d postgres -v "role=${role}" -v "db=${database}")
[ -n "$host" ] && psql_args+=(-h "$host")
[ -n "$port" ] && psql_args+=(-p "$port")
[ -n "$admin" ] && psql_args+=(-U "$admin")
runner=()
if [ -z "$host" ] && [ -z "$admin" ] && [ "$(id -u)" -eq 0 ]; then
  runner=(runuser -u postgres --preserve-environment --)
fi

# Names and the password travel as psql variables, quoted by the server (%I, %L).
"${runner[@]}" psql "${psql_args[@]}" <<'SQL'
\getenv pw MOVEXA_DB_PASSWORD
SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', :'role', :'pw')
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TEMPLATE template0', :'db', :'role', 'UTF8')
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db') \gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db') \gexec
SELECT format('GRANT ALL ON DATABASE %I TO %I', :'db', :'role') \gexec
SQL
echo "Role ${role} and database ${database} are ready."
if [ "${host#/}" != "$host" ]; then
  # A socket folder goes as the host option.
  echo "Each workstation: --database 'postgresql://${role}:PASSWORD@/${database}?host=${host}'"
else
  echo "Each workstation: --database postgresql://${role}:PASSWORD@${host:-SERVER}${port:+:$port}/${database}"
fi
