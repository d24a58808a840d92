-- The lunch-rush write mix for wrk: each wrk thread drives one connection
-- through real draws on groups of its own.
--   wrk -t N -c N -s bench/mix.lua URL -- FIRST LAST N [RESPINS]
-- One connection per thread keeps each thread's requests strictly in turn,
-- so a vote always names the spin that the state reply before it showed.
--
-- On one group and kind (a "lane") a thread runs, RESPINS times:
--   spin (the owner; a re-draw rejects the open spin), state (learns the
--   spin id), four votes from four members (three likes, one dislike),
--   state again (the polling page)
-- and then confirms the last spin, which closes the lane for the day, and
-- moves on to the other kind and then to its next group. Groups are dealt
-- out FIRST+tid, FIRST+tid+N, ... so no two threads share one. A thread
-- that runs out of groups only polls; the report says how many did.
-- Every client is at 127.0.0.1 and so counts as an administrator: a
-- manager may re-draw at any time, which keeps the writes coming.

local counter = 0
local threads = {}

function setup(thread)
  thread:set("tid", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

local ACTIONS = { "spin", "state", "vote", "confirm", "poll" }

local function uid(g, m)
  return string.format("be%02x%012x", m, g)
end

function init(args)
  first = tonumber(args[1])
  last = tonumber(args[2])
  nthreads = tonumber(args[3])
  respins = tonumber(args[4] or "3")
  group = first + tid
  kind = "meal"
  step = 1
  spin_id = nil
  pending = nil
  exhausted = 0
  for _, a in ipairs(ACTIONS) do
    _G["ok_" .. a] = 0
    _G["bad_" .. a] = 0
  end
  plan = {}
  for _ = 1, respins do
    for _, s in ipairs({ "spin", "state", "vote1", "vote2", "vote3", "vote4", "poll" }) do
      table.insert(plan, s)
    end
  end
  table.insert(plan, "confirm")
  if group > last then exhausted = 1 end
end

local function post(path, who, body)
  return wrk.format("POST", path, {
    ["Host"] = wrk.headers["Host"],
    ["Connection"] = "close",
    ["Cookie"] = "lw_uid=" .. who,
    ["Content-Type"] = "application/json",
  }, body)
end

local function get(path, who)
  return wrk.format("GET", path, {
    ["Host"] = wrk.headers["Host"],
    ["Connection"] = "close",
    ["Cookie"] = "lw_uid=" .. who,
  })
end

local VOTES = { 1, 1, -1, 1 }

function request()
  local g = math.min(group, last)
  local base = "/api/g/" .. g
  local s = plan[step]
  if exhausted == 1 then
    pending = "poll"
    return get(base .. "/state?kind=meal", uid(g, 2))
  end
  if s:sub(1, 4) == "vote" and spin_id == nil then
    s = "poll"  -- the state reply before showed no spin: look again
  end
  if s == "spin" then
    pending = "spin"
    return post(base .. "/spin", uid(g, 0), '{"kind": "' .. kind .. '", "category": ""}')
  elseif s == "state" or s == "poll" then
    pending = s
    return get(base .. "/state?kind=" .. kind, uid(g, s == "state" and 1 or 2))
  elseif s == "confirm" then
    pending = "confirm"
    return post(base .. "/confirm", uid(g, 3), '{"spin_id": ' .. (spin_id or 0) .. '}')
  else
    local m = tonumber(s:sub(5))
    pending = "vote"
    return post(base .. "/vote", uid(g, m), '{"spin_id": ' .. spin_id .. ', "vote": ' .. VOTES[m] .. '}')
  end
end

function response(status, headers, body)
  local a = pending or "poll"
  if status >= 200 and status < 300 then
    _G["ok_" .. a] = _G["ok_" .. a] + 1
  else
    _G["bad_" .. a] = _G["bad_" .. a] + 1
  end
  if exhausted == 1 then return end
  if a == "state" then
    local id = body and body:match('"spin": {"id": (%d+)')
    spin_id = id and tonumber(id) or nil
  end
  step = step + 1
  if step > #plan then
    step = 1
    spin_id = nil
    if kind == "meal" then
      kind = "dessert"
    else
      kind = "meal"
      group = group + nthreads
      if group > last then exhausted = 1 end
    end
  end
end

function done(summary, latency, requests)
  local total = { exhausted = 0 }
  for _, a in ipairs(ACTIONS) do
    total["ok_" .. a] = 0
    total["bad_" .. a] = 0
  end
  for _, t in ipairs(threads) do
    for k, _ in pairs(total) do
      total[k] = total[k] + (t:get(k) or 0)
    end
  end
  local parts = {}
  for _, a in ipairs(ACTIONS) do
    table.insert(parts, string.format("%s %d/%d", a, total["ok_" .. a], total["bad_" .. a]))
  end
  io.write("mix ok/refused: " .. table.concat(parts, ", ") ..
           string.format("; threads out of groups %d\n", total.exhausted))
end
