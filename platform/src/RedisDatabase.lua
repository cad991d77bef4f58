#!lua name=swapstead1
-- The database's one library of functions (Redis 7). The C++ side calls
-- FCALL swapstead1 0 <operation> ... (on a cluster FCALL swapstead1 1
-- {tag}... <operation> ...; a cloud copy's, everywhere, FCALL swapstead1 1
-- {Cloud/<id>} cloud ...); see RedisDatabase.cpp for the keys.
--
-- PREFIX is part of every data key's name. A local server without users
-- keeps it empty. A server with a database user per player is provisioned
-- with a random PREFIX (scripts/redis-users): the players' users may write
-- only keys whose names hold it, and they cannot learn it (no FUNCTION,
-- ACL, KEYS or SCAN for them), so the only way they have to change shared
-- data is to call the operations below, which check who calls and what the
-- data allow.
local PREFIX = ''
-- On a Redis Cluster (the client loads the library there with CLUSTER
-- true) every key of one call carries the hash tag of the call's bucket.
-- A record belongs to the bucket of its owner (a team, a player), so a
-- team's records, chat and requests sit in one slot and a player's records
-- in another; the levels above a record (the collections, the root) are
-- kept per bucket, each holding that bucket's children, and a read there
-- gathers every bucket. A call names its bucket in KEYS[1] and touches no
-- key of another (a cloud copy's call names the copy's key instead). The tags are spread over the slot range; the client
-- holds the same table.
local CLUSTER = false
local BUCKETS = 16
local TAGS = {'b22', 'b13', 'b1', 'b62', 'b23', 'b12', 'b0', 'b63', 'b20', 'b11', 'b3', 'b60', 'b21', 'b10', 'b2', 'b61'}
local CUR = nil
local SV = '{".sv":"timestamp"}'

local TEAM = {Team=true, TeamUsers=true, Messages=true, TeamOnlineUsers=true, TeamBlacklist=true}

local function split(p)
  local t = {}
  for s in string.gmatch(p, '[^/]+') do t[#t + 1] = s end
  return t
end
local function sub(parts, n)
  local t = {}
  for i = 1, n do t[i] = parts[i] end
  return t
end
local function with(parts, name)
  local t = sub(parts, #parts)
  t[#t + 1] = name
  return t
end
local function tag(parts)
  local n = #parts
  local t
  if n >= 2 and TEAM[parts[1]] then t = parts[2]
  elseif n >= 3 and parts[1] == 'TeamHelpCount' then t = parts[3]
  elseif n >= 2 then t = parts[1] .. '/' .. parts[2]
  else t = parts[1] or '' end
  return (string.gsub(t, '[{}]', '_'))
end
local function bucketOf(id)
  local h = 0
  for i = 1, #id do h = (h * 31 + string.byte(id, i)) % 65521 end
  return h % BUCKETS
end
-- The id whose bucket holds the node, nil above the records (a collection,
-- the root); the client's BucketOf is the same.
local USERS = {UserHelpCount = true}
local function owner(parts)
  local n, c = #parts, parts[1]
  if n == 0 then return nil end
  if TEAM[c] then return n >= 2 and parts[2] or nil end
  if c == 'TeamHelpCount' or USERS[c] then return n >= 3 and parts[3] or nil end
  if string.sub(c, 1, 5) == 'Users' then return n >= 2 and parts[2] or nil end
  -- A single part may be a value ("TeamState") or a collection: it is read
  -- from every bucket, and its value is bucket 0's.
  if n == 1 then return nil end
  return c .. '/' .. parts[2]
end
local function K(kind, parts)
  if CLUSTER then
    local o = owner(parts)
    if o and bucketOf(o) ~= CUR then error('the call reaches past its slot: ' .. table.concat(parts, '/')) end
    return '{' .. TAGS[CUR + 1] .. '}' .. PREFIX .. kind .. ':' .. table.concat(parts, '/')
  end
  return '{' .. tag(parts) .. '}' .. PREFIX .. kind .. ':' .. table.concat(parts, '/')
end
-- A key of the call's own slot that is no node.
local function own(name)
  if CLUSTER then return '{' .. TAGS[CUR + 1] .. '}' .. name end
  return name
end

local function jsonName(s)
  s = string.gsub(s, '\\', '\\\\')
  s = string.gsub(s, '"', '\\"')
  s = string.gsub(s, '%c', function(c) return string.format('\\u%04x', string.byte(c)) end)
  return '"' .. s .. '"'
end

-- Well-formed UTF-8 without control characters (C0, DEL, C1): what a name,
-- a description or a key may hold, since every client shows it.
local function cleanText(s)
  if type(s) ~= 'string' then return false end
  local i, n = 1, #s
  while i <= n do
    local c = string.byte(s, i)
    local len
    if c < 0x20 or c == 0x7f then return false
    elseif c < 0x80 then len = 1
    elseif c >= 0xc2 and c <= 0xdf then len = 2
    elseif c >= 0xe0 and c <= 0xef then len = 3
    elseif c >= 0xf0 and c <= 0xf4 then len = 4
    else return false end
    if i + len - 1 > n then return false end
    for j = i + 1, i + len - 1 do
      local d = string.byte(s, j)
      if d < 0x80 or d > 0xbf then return false end
    end
    local d = string.byte(s, i + 1)
    if (c == 0xc2 and d < 0xa0) or (c == 0xe0 and d < 0xa0) or (c == 0xed and d > 0x9f)
       or (c == 0xf0 and d < 0x90) or (c == 0xf4 and d > 0x8f) then return false end
    i = i + len
  end
  return true
end

local function exists(parts)
  return redis.call('EXISTS', K('n', parts)) == 1 or redis.call('EXISTS', K('c', parts)) == 1
end

-- What one call of a player may read: a window's worth of nodes. The
-- operator (the server's own user) reads without a bound.
local BUDGET = nil
local function spend()
  if BUDGET then
    BUDGET = BUDGET - 1
    if BUDGET < 0 then error('more than a window to read at once') end
  end
end

local function text(parts)
  spend()
  local v = redis.call('GET', K('n', parts))
  if v then return v end
  local kids = redis.call('ZRANGE', K('c', parts), 0, -1)
  if #kids == 0 then return nil end
  local out = {}
  for _, name in ipairs(kids) do
    local t = text(with(parts, name))
    if t then out[#out + 1] = jsonName(name) .. ':' .. t end
  end
  if #out == 0 then return nil end
  return '{' .. table.concat(out, ',') .. '}'
end

local function esc(s)
  s = string.gsub(s, '\1', '\1\2')
  s = string.gsub(s, '%z', '\1\1')
  return s
end
local function numEnc(x)
  local b = {string.byte(struct.pack('>d', x), 1, 8)}
  if b[1] >= 128 then
    for i = 1, 8 do b[i] = 255 - b[i] end
  else
    b[1] = b[1] + 128
  end
  return string.char(unpack(b))
end
-- The sort form of a stored value (its JSON text, '{' for an object, nil).
local function sortForm(t)
  if t == nil then return '0' end
  if t == 'false' then return '1' end
  if t == 'true' then return '2' end
  local c = string.sub(t, 1, 1)
  if c == '"' then return '4' .. esc(cjson.decode(t)) .. '\0' end
  if c == '{' then return '5' end
  return '3' .. numEnc(tonumber(t))
end
local function keyOf(m)
  local c = string.sub(m, 1, 1)
  if c == '3' then return string.sub(m, 10) end
  if c == '4' then
    local z = string.find(m, '%z', 2)
    return string.sub(m, z + 1)
  end
  return string.sub(m, 2)
end

local function memberValue(parts)
  local v = redis.call('GET', K('n', parts))
  if v then return v end
  if redis.call('EXISTS', K('c', parts)) == 1 then return '{' end
  return nil
end

local function reindexOne(g, r, c)
  local ik = K('i', g) .. '|' .. c
  local mk = K('m', g) .. '|' .. c
  local old = redis.call('HGET', mk, r)
  local rp = with(g, r)
  local new = nil
  if exists(rp) then new = sortForm(memberValue(with(rp, c))) .. r end
  if old == new then return end
  if old then redis.call('ZREM', ik, old) end
  if new then
    redis.call('ZADD', ik, 0, new)
    redis.call('HSET', mk, r, new)
  else
    redis.call('HDEL', mk, r)
  end
end
local function reindex(g, r)
  for _, c in ipairs(redis.call('SMEMBERS', K('x', g))) do reindexOne(g, r, c) end
end

local function delTree(parts)
  redis.call('DEL', K('n', parts))
  local ck = K('c', parts)
  for _, name in ipairs(redis.call('ZRANGE', ck, 0, -1)) do delTree(with(parts, name)) end
  redis.call('DEL', ck)
  local xk = K('x', parts)
  for _, c in ipairs(redis.call('SMEMBERS', xk)) do
    redis.call('DEL', K('i', parts) .. '|' .. c, K('m', parts) .. '|' .. c)
  end
  redis.call('DEL', xk)
end

-- Replaces the node at `parts` with the leaves (relative path, JSON text).
local function write(parts, leaves, now)
  delTree(parts)
  local n = #parts
  for i = 1, #leaves, 2 do
    local rel = split(leaves[i])
    local t = leaves[i + 1]
    if t == SV then t = tostring(now) end
    local node = sub(parts, n)
    for _, name in ipairs(rel) do
      redis.call('ZADD', K('c', node), 0, name)
      node = with(node, name)
    end
    redis.call('SET', K('n', node), t)
  end
  local present = #leaves > 0
  for i = n, 1, -1 do
    local parent = sub(parts, i - 1)
    local child = parts[i]
    if present then
      -- A single value above a new child gives way to it.
      redis.call('DEL', K('n', parent))
      redis.call('ZADD', K('c', parent), 0, child)
    elseif not exists(sub(parts, i)) then
      redis.call('ZREM', K('c', parent), child)
    end
    reindex(parent, child)
  end
  -- The channels hold no secret: the clients, which do not know it, listen there.
  for i = 0, n do
    local p = sub(parts, i)
    if CLUSTER then
      redis.call('SPUBLISH', '{' .. TAGS[CUR + 1] .. '}ev:' .. table.concat(p, '/'), table.concat(parts, '/'))
    else
      redis.call('PUBLISH', '{' .. tag(p) .. '}ev:' .. table.concat(p, '/'), table.concat(parts, '/'))
    end
  end
end

local function ensureIndex(g, c)
  if redis.call('SISMEMBER', K('x', g), c) == 1 then return end
  redis.call('SADD', K('x', g), c)
  for _, r in ipairs(redis.call('ZRANGE', K('c', g), 0, -1)) do reindexOne(g, r, c) end
end

local function leavesFrom(argv, from)
  local l = {}
  for i = from, #argv do l[#l + 1] = argv[i] end
  return l
end

local function serverNow()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end


-- ---- the team operations ------------------------------------------------------------------
-- Every shared write of the teams is one of these. Each first proves its
-- caller: it writes "proof:" and the uid it was given, a key only that
-- player's database user may write, so a uid named by someone else stops
-- the operation before anything is written. Then it checks what the data
-- say and answers {"ok":false,"why":...} for what is not allowed.
local MAXMEMBERS = 50
local MAXHELPS = 5

local function prove(uid)
  if type(uid) ~= 'string' or not string.match(uid, '^[%w_%-]+$') or #uid > 64 then
    error('not a player id')
  end
  redis.call('SET', own('proof:' .. uid), '1')
end

local function P(path) return split(path) end
local function get(path)
  local t = text(P(path))
  if t then return cjson.decode(t) end
  return nil
end
local function enc(v)
  local ty = type(v)
  if ty == 'string' then return cjson.encode(v) end
  if ty == 'boolean' then return v and 'true' or 'false' end
  if v == math.floor(v) and math.abs(v) < 2^53 then return string.format('%d', v) end
  return cjson.encode(v)
end
local function flat(v, prefix, out)
  if type(v) == 'table' then
    for k, x in pairs(v) do flat(x, prefix == '' and k or (prefix .. '/' .. k), out) end
  else
    out[#out + 1] = prefix
    out[#out + 1] = enc(v)
  end
  return out
end
local NOW
-- On a cluster an operation runs on its team's slot; what it writes of a
-- player's records in another slot is held here and written there by the
-- step that follows (see operate), each write with the guard it came with.
local DEFER, GUARD = {}, nil
local function foreign(parts)
  if not CLUSTER then return nil end
  local o = owner(parts)
  if o and bucketOf(o) ~= CUR then return o end
  return nil
end
local function put(path, v)
  local o = foreign(P(path))
  if o then
    local b = bucketOf(o)
    DEFER[b] = DEFER[b] or {id = o, writes = {}}
    local w = DEFER[b].writes
    w[#w + 1] = {p = path, v = v, g = GUARD}
    return
  end
  if v == nil then write(P(path), {}, NOW) else write(P(path), flat(v, '', {}), NOW) end
end
local function children(path)
  return redis.call('ZRANGE', K('c', P(path)), 0, -1)
end
local function str(v) if type(v) == 'string' then return v end return '' end
-- A stored number; what is no finite number ("nan", "inf") counts as 0.
local function num(v)
  local n = 0
  if type(v) == 'number' then n = v elseif type(v) == 'string' then n = tonumber(v) or 0 end
  if n ~= n or n == math.huge or n == -math.huge then return 0 end
  return n
end
local function validKey(k)
  return type(k) == 'string' and #k > 0 and #k <= 768 and not string.find(k, '[%c%.#%$%[%]/\127]') and cleanText(k)
end
local function refuse(why) return cjson.encode({ok = false, why = why}) end
-- A step of an operation that another slot's master runs next, signed
-- with the key secret: where players have users of their own (and cannot
-- write the keys), no caller can make one up.
local function signed(id, op, body)
  body.op, body.t = op, NOW
  local text = cjson.encode(body)
  return {id = id, op = 'step', args = {step = text, ticket = redis.sha1hex(PREFIX .. '|' .. text)}}
end
local STEPS = {}
local function okay(t)
  t = t or {}
  t.ok = true
  for _, d in pairs(DEFER) do STEPS[#STEPS + 1] = signed(d.id, 'apply', {writes = d.writes}) end
  if #STEPS > 0 then t.steps = STEPS end
  return cjson.encode(t)
end

local function usersNode(region) return 'Users' .. str(region) end
-- The player's record in both copies: only the members given change.
local function setUserMembers(uid, user, members)
  for _, node in ipairs({'Users', usersNode(user.region)}) do
    for k, v in pairs(members) do put(node .. '/' .. uid .. '/' .. k, v) end
  end
end
local function userRecord(u)
  return {uid = str(u.uid), name = str(u.name), teamID = str(u.teamID), teamName = str(u.teamName),
          facebookID = str(u.facebookID), region = str(u.region), badge = str(u.badge), ip = str(u.ip),
          level = num(u.level), stageLevel = num(u.stageLevel), helps = num(u.helps)}
end
-- A level as the game counts it (levels passed plus one), at most one past
-- the last level that ships; a stage level within a sane bound.
local MAXLEVEL = 1201
local MAXSTAGE = 1000000
local function whole(v, hi)
  return type(v) == 'number' and v == math.floor(v) and v >= 0 and v <= hi
end
-- A member not given (or null) counts as 0.
local function opt(v)
  if v == nil or v == cjson.null then return 0 end
  return v
end
-- A stored level read for a sum or a comparison: whatever an older server
-- let in counts within the bounds.
local function storedLevel(v)
  local n = num(v)
  if n ~= n or n < 0 then return 0 end
  if n > MAXLEVEL then return MAXLEVEL end
  return math.floor(n)
end
-- userNum and score are counted here, from the member list, whenever it changes.
local function recount(teamId)
  if not exists(P('Team/' .. teamId)) then return end
  local n, score = 0, 0
  for _, uid in ipairs(children('TeamUsers/' .. teamId)) do
    n = n + 1
    score = score + storedLevel(get('TeamUsers/' .. teamId .. '/' .. uid .. '/level'))
  end
  put('Team/' .. teamId .. '/userNum', n)
  put('Team/' .. teamId .. '/score', score)
end
-- A team's chat keeps the entries its view shows, the newest by key.
local KEEPMESSAGES = 30
local function message(teamId, id, kind, author, username)
  if not validKey(id) then error('not a message id') end
  if get('Messages/' .. teamId .. '/' .. id) then error('message id in use') end
  put('Messages/' .. teamId .. '/' .. id, {messageid = id, messageType = kind, text = '', authorId = author,
      username = username, helpUser = '', receiveCount = 0, special = '', timestamp = NOW})
  for _, old in ipairs(redis.call('ZRANGE', K('c', P('Messages/' .. teamId)), 0, -KEEPMESSAGES - 1)) do
    put('Messages/' .. teamId .. '/' .. old, nil)
  end
end
-- The help counters' month is the server's own, never a caller's: the
-- current month in UTC, "2026_01".
local function serverMonth()
  local z = math.floor(NOW / 86400000) + 719468
  local era = math.floor(z / 146097)
  local doe = z - era * 146097
  local yoe = math.floor((doe - math.floor(doe / 1460) + math.floor(doe / 36524) - math.floor(doe / 146096)) / 365)
  local doy = doe - (365 * yoe + math.floor(yoe / 4) - math.floor(yoe / 100))
  local mp = math.floor((5 * doy + 2) / 153)
  local m = mp < 10 and mp + 3 or mp - 9
  local y = yoe + era * 400
  if m <= 2 then y = y + 1 end
  return string.format('%04d_%02d', y, m)
end

-- The join rules, in the order the player is told of them.
local function joinRefusal(me, user, teamId)
  if not validKey(teamId) then return 'noTeam' end
  local team = get('Team/' .. teamId)
  if type(team) ~= 'table' then return 'noTeam' end
  if team.isOpen == false then return 'closed' end
  if #children('TeamUsers/' .. teamId) >= MAXMEMBERS then return 'full' end
  if storedLevel(user.level) < num(team.openLevel) then return 'level' end
  if get('TeamBlacklist/' .. teamId .. '/' .. me) ~= nil then return 'kicked' end
  return nil, team
end
local function moveIn(me, user, teamId, team, messageId)
  user.teamID, user.teamName, user.badge = teamId, str(team.name), str(team.badge)
  setUserMembers(me, user, {teamID = user.teamID, teamName = user.teamName, badge = user.badge})
  put('TeamUsers/' .. teamId .. '/' .. me, userRecord(user))
  recount(teamId)
  if messageId then message(teamId, messageId, 2, me, str(user.name)) end
end
-- The leader goes: the highest level left leads (the last by key among
-- equals); with nobody left the team record goes.
local function handOver(teamId)
  local best, bestLevel
  for _, uid in ipairs(children('TeamUsers/' .. teamId)) do
    local l = storedLevel(get('TeamUsers/' .. teamId .. '/' .. uid .. '/level'))
    if not best or l >= bestLevel then best, bestLevel = uid, l end
  end
  if not best then
    put('Team/' .. teamId, nil)
    return
  end
  put('Team/' .. teamId .. '/createUserID', best)
  put('Team/' .. teamId .. '/createUserName', str(get('TeamUsers/' .. teamId .. '/' .. best .. '/name')))
end
local function leaveTeam(me, user, teamId, messageId)
  put('TeamUsers/' .. teamId .. '/' .. me, nil)
  if get('Team/' .. teamId .. '/createUserID') == me then handOver(teamId) end
  recount(teamId)
  if messageId and exists(P('Team/' .. teamId)) then message(teamId, messageId, 3, me, str(user.name)) end
end
local function moveOut(me, user, messageId, month)
  local teamId = str(user.teamID)
  setUserMembers(me, user, {teamID = '', teamName = '', badge = 'badge_0'})
  put('UserHelpCount/' .. month .. '/' .. me, '0')
  if not validKey(teamId) then return end
  leaveTeam(me, user, teamId, messageId)
end
-- A script that stops half-way keeps what it wrote, so what could stop it
-- is looked at before anything is written.
local function idFree(teamId, id)
  return validKey(id) and validKey(teamId) and not exists(P('Messages/' .. teamId .. '/' .. id))
end
local function member(teamId, uid)
  return validKey(teamId) and redis.call('ZSCORE', K('c', P('TeamUsers/' .. teamId)), uid) ~= false
end

local OPS = {}
function OPS.register(me, a)
  local old = get('Users/' .. me)
  local u = userRecord(a.user or {})
  u.uid, u.teamID, u.teamName, u.badge, u.facebookID, u.helps = me, '', '', 'badge_0', '', 0
  if type(old) == 'table' then
    -- Registered again: the server keeps what it knows of the team.
    u.teamID, u.teamName, u.badge, u.facebookID = str(old.teamID), str(old.teamName), str(old.badge), str(old.facebookID)
    if u.badge == '' then u.badge = 'badge_0' end
  end
  if #u.name == 0 or #u.name > 64 or not cleanText(u.name) then return refuse('name') end
  if #u.region > 8 or not string.match(u.region, '^%a*$') then return refuse('region') end
  local given = type(a.user) == 'table' and a.user or {}
  if not whole(opt(given.level), MAXLEVEL) or not whole(opt(given.stageLevel), MAXSTAGE) then return refuse('level') end
  -- Every player reads these records: the address is never kept.
  u.ip = ''
  if type(old) == 'table' and str(old.region) ~= u.region then put(usersNode(old.region) .. '/' .. me, nil) end
  put('Users/' .. me, u)
  if usersNode(u.region) ~= 'Users' then put(usersNode(u.region) .. '/' .. me, u) end
  return okay({user = u})
end
function OPS.level(me, a, user)
  if not whole(a.level, MAXLEVEL) or not whole(opt(a.stageLevel), MAXSTAGE) then return refuse('level') end
  local members = {level = a.level, stageLevel = opt(a.stageLevel)}
  setUserMembers(me, user, members)
  if member(str(user.teamID), me) then
    for k, v in pairs(members) do put('TeamUsers/' .. user.teamID .. '/' .. me .. '/' .. k, v) end
    recount(user.teamID)
  end
  return okay()
end
function OPS.create(me, a, user)
  if str(user.teamID) ~= '' then return refuse('inTeam') end
  local id, name = a.teamId, str(a.name)
  if #name == 0 or #name > 64 or not cleanText(name) or not validKey(id) or string.sub(id, -#name - 1) ~= '_' .. name then
    return refuse('name')
  end
  if get('Team/' .. id) ~= nil then return refuse('exists') end
  if type(a.badge) ~= 'string' or not string.match(a.badge, '^badge_[1-8]$') then return refuse('badge') end
  local openLevel = num(a.openLevel)
  if openLevel < 0 or openLevel % 50 ~= 0 or openLevel > 100000 then return refuse('openLevel') end
  if #str(a.teamInfo) > 600 or not cleanText(str(a.teamInfo)) then return refuse('teamInfo') end
  local region = str(user.region)
  if region == '' then region = 'hk' end
  local team = {teamId = id, name = name, createUserID = me, createUserName = str(user.name), teamInfo = str(a.teamInfo),
                badge = a.badge, region = region, score = 0, isOpen = a.isOpen ~= false, userNum = 0, openLevel = openLevel}
  put('Team/' .. id, team)
  moveIn(me, user, id, team, nil)
  return okay({team = get('Team/' .. id)})
end
function OPS.join(me, a, user)
  if str(user.teamID) ~= '' then return refuse('inTeam') end
  local why, team = joinRefusal(me, user, a.teamId)
  if why then return refuse(why) end
  if not idFree(a.teamId, a.messageId) then return refuse('messageId') end
  moveIn(me, user, a.teamId, team, a.messageId)
  return okay({team = get('Team/' .. a.teamId)})
end
function OPS.change(me, a, user)
  if str(user.teamID) == '' then return refuse('noTeam') end
  if user.teamID == a.teamId then return refuse('inTeam') end
  local why, team = joinRefusal(me, user, a.teamId)
  if why then return refuse(why) end
  local old = str(user.teamID)
  if validKey(old) and foreign(P('Team/' .. old)) then
    -- On a cluster the old team may be another slot's: this one's part is
    -- done here, the old team's by the step that follows.
    if not idFree(a.teamId, a.messageId) then return refuse('messageId') end
    put('UserHelpCount/' .. serverMonth() .. '/' .. me, '0')
    STEPS[#STEPS + 1] = signed(old, 'leave', {uid = me, user = user, teamId = old, messageId = a.leaveMessageId})
    moveIn(me, user, a.teamId, team, a.messageId)
    return okay({team = get('Team/' .. a.teamId), month = serverMonth()})
  end
  if not idFree(a.teamId, a.messageId) or not idFree(user.teamID, a.leaveMessageId) then return refuse('messageId') end
  moveOut(me, user, a.leaveMessageId, serverMonth())
  moveIn(me, user, a.teamId, team, a.messageId)
  return okay({team = get('Team/' .. a.teamId), month = serverMonth()})
end
function OPS.leave(me, a, user)
  if str(user.teamID) == '' then return refuse('noTeam') end
  -- A team id that is no key (a damaged record) is dropped all the same.
  if validKey(user.teamID) and not idFree(user.teamID, a.messageId) then return refuse('messageId') end
  moveOut(me, user, a.messageId, serverMonth())
  return okay({month = serverMonth()})
end
function OPS.kick(me, a, user)
  local teamId, victim = str(user.teamID), a.victim
  if not member(teamId, me) or get('Team/' .. teamId .. '/createUserID') ~= me then return refuse('notLeader') end
  if type(victim) ~= 'string' or victim == me or not member(teamId, victim) then return refuse('notMember') end
  if not idFree(teamId, a.messageId) then return refuse('messageId') end
  local vu
  if foreign(P('Users/' .. victim)) then
    -- The victim's own record is another slot's: the member record stands
    -- in for it, and its writes there hold while it is still of this team.
    vu = get('TeamUsers/' .. teamId .. '/' .. victim)
    GUARD = {'Users/' .. victim .. '/teamID', teamId}
  else
    vu = get('Users/' .. victim)
  end
  local month = serverMonth()
  put('TeamUsers/' .. teamId .. '/' .. victim, nil)
  if type(vu) == 'table' and vu.teamID == teamId then
    setUserMembers(victim, vu, {teamID = '', teamName = '', badge = 'badge_0'})
  end
  put('TeamBlacklist/' .. teamId .. '/' .. victim, '1')
  put('UserHelpCount/' .. month .. '/' .. victim, '0')
  GUARD = nil
  recount(teamId)
  local vname = type(vu) == 'table' and str(vu.name) or ''
  message(teamId, a.messageId, 4, victim, vname)
  return okay({month = month})
end
function OPS.edit(me, a, user)
  local teamId = str(user.teamID)
  if a.teamId ~= teamId or not member(teamId, me) or get('Team/' .. teamId .. '/createUserID') ~= me then
    return refuse('notLeader')
  end
  local openLevel = num(a.openLevel)
  if openLevel < 0 or openLevel % 50 ~= 0 or openLevel > 100000 then return refuse('openLevel') end
  if #str(a.teamInfo) > 600 or not cleanText(str(a.teamInfo)) then return refuse('teamInfo') end
  put('Team/' .. teamId .. '/isOpen', a.isOpen ~= false)
  put('Team/' .. teamId .. '/openLevel', openLevel)
  put('Team/' .. teamId .. '/teamInfo', str(a.teamInfo))
  return okay({team = get('Team/' .. teamId)})
end
function OPS.ask(me, a, user)
  local teamId = str(user.teamID)
  if not member(teamId, me) then return refuse('notMember') end
  if not idFree(teamId, a.messageId) then return refuse('messageId') end
  local removed = {}
  for _, id in ipairs(children('Messages/' .. teamId)) do
    local m = get('Messages/' .. teamId .. '/' .. id)
    if type(m) == 'table' and num(m.messageType) == 1 and m.authorId == me then
      put('Messages/' .. teamId .. '/' .. id, nil)
      removed[#removed + 1] = id
    end
  end
  message(teamId, a.messageId, 1, me, str(user.name))
  return okay({removed = removed})
end
local function helpers(m)
  local t = {}
  for s in string.gmatch(str(m.helpUser), '[^#]+') do t[#t + 1] = s end
  return t
end
local function request(teamId, id)
  if not validKey(id) then return nil end
  local m = get('Messages/' .. teamId .. '/' .. id)
  if type(m) ~= 'table' or num(m.messageType) ~= 1 then return nil end
  return m
end
local function bump(path)
  local n = num(get(path)) + 1
  put(path, n)
  return n
end
function OPS.help(me, a, user)
  local teamId = str(user.teamID)
  if not member(teamId, me) then return refuse('notMember') end
  local m = request(teamId, a.messageId)
  if not m then return refuse('gone') end
  if m.authorId == me then return refuse('own') end
  local h = helpers(m)
  if #h >= MAXHELPS then return refuse('full') end
  for _, x in ipairs(h) do if x == me then return refuse('twice') end end
  h[#h + 1] = me
  local month = serverMonth()
  put('Messages/' .. teamId .. '/' .. a.messageId .. '/helpUser', table.concat(h, '#'))
  local team = bump('TeamHelpCount/' .. month .. '/' .. teamId)
  local mine
  if foreign(P('UserHelpCount/' .. month .. '/' .. me)) then
    -- Counted on the helper's own slot by the step that follows.
    local o = owner(P('UserHelpCount/' .. month .. '/' .. me))
    STEPS[#STEPS + 1] = signed(o, 'apply', {writes = {{p = 'UserHelpCount/' .. month .. '/' .. me, incr = 1, name = 'userHelpCount'}}})
  else
    mine = bump('UserHelpCount/' .. month .. '/' .. me)
  end
  return okay({helpUser = table.concat(h, '#'), userHelpCount = mine, teamHelpCount = team, month = month})
end
function OPS.receive(me, a, user)
  local teamId = str(user.teamID)
  local m = request(teamId, a.messageId)
  if not m then return refuse('gone') end
  if m.authorId ~= me then return refuse('notAuthor') end
  local cur, want = num(m.receiveCount), num(a.value)
  if cur ~= num(a.expected) then return cjson.encode({ok = false, why = 'changed', receiveCount = cur}) end
  if want < cur or want > #helpers(m) then return refuse('count') end
  put('Messages/' .. teamId .. '/' .. a.messageId .. '/receiveCount', want)
  return okay({receiveCount = want})
end
function OPS.finish(me, a, user)
  local teamId = str(user.teamID)
  local m = request(teamId, a.messageId)
  if not m then return refuse('gone') end
  if m.authorId ~= me then return refuse('notAuthor') end
  if #helpers(m) < MAXHELPS then return refuse('count') end
  put('Messages/' .. teamId .. '/' .. a.messageId, nil)
  return okay()
end
function OPS.presence(me, a, user)
  local teamId = str(user.teamID)
  if not member(teamId, me) then return refuse('notMember') end
  put('TeamOnlineUsers/' .. teamId .. '/' .. me, {userId = me, timestamp = NOW})
  return okay()
end

-- A step that another slot's master signed: only what the operation
-- before it decided, within a minute.
local function runStep(a)
  if type(a.step) ~= 'string' or a.ticket ~= redis.sha1hex(PREFIX .. '|' .. a.step) then error('not a step of this server') end
  local body = cjson.decode(a.step)
  if type(body.t) ~= 'number' or math.abs(NOW - body.t) > 60000 then error('a stale step') end
  if body.op == 'run' then
    local f = OPS[body.name]
    if not f or body.name == 'register' then error('not an operation') end
    return f(body.a.uid, body.a, body.user)
  elseif body.op == 'leave' then
    if not validKey(body.messageId) or exists(P('Messages/' .. body.teamId .. '/' .. body.messageId)) then body.messageId = nil end
    leaveTeam(body.uid, body.user, body.teamId, body.messageId)
    return okay()
  elseif body.op == 'apply' then
    -- Every guard is read before the first write, which may change it.
    local out, held = {}, {}
    for i, w in ipairs(body.writes) do held[i] = type(w.g) ~= 'table' or get(w.g[1]) == w.g[2] end
    for i, w in ipairs(body.writes) do
      if held[i] then
        if w.incr then
          out[w.name] = num(get(w.p)) + w.incr
          put(w.p, out[w.name])
        else
          put(w.p, w.v)
        end
      end
    end
    return okay(out)
  end
  error('not a step')
end

local MAXARGS = 8192
local function operate(name, argsText)
  local f = OPS[name]
  if not f and name ~= 'step' then return redis.error_reply('unknown operation ' .. tostring(name)) end
  if type(argsText) ~= 'string' or #argsText > MAXARGS then return redis.error_reply('the arguments are too long') end
  local a = cjson.decode(argsText)
  BUDGET = nil
  NOW = serverNow()
  DEFER, STEPS, GUARD = {}, {}, nil
  if name == 'step' then
    if not CLUSTER then return redis.error_reply('unknown operation step') end
    return runStep(a)
  end
  local me = a.uid
  prove(me)
  if name == 'register' then return f(me, a) end
  local user = get('Users/' .. me)
  if type(user) ~= 'table' then return refuse('notRegistered') end
  if CLUSTER then
    -- The player's record is read on the player's slot; an operation of a
    -- team of another slot then runs there, with that record.
    local teamId = (name == 'join' or name == 'create' or name == 'change') and a.teamId or user.teamID
    if validKey(teamId) and foreign(P('Team/' .. teamId)) then
      STEPS[1] = signed(teamId, 'run', {name = name, a = a, user = user})
      return okay()
    end
  end
  return f(me, a, user)
end

-- ---- the cloud copy of a social account -----------------------------------------------------
-- Each account's copy sits under a tag of its own, {Cloud/<id>}, which the
-- caller names as the call's one key; the stored key adds the secret part.
-- The caller proves the account with its social token: HMAC-SHA1 of
-- "swapstead-cloud:" .. id under CLOUDKEY, the key the social network signs
-- with (scripts/redis-users sets it; on a server without users the first
-- client to load this library gives its own). SHA-1 because it is the one
-- hash a script here has.
local CLOUDKEY = ''
local MAXCOPY = 1024 * 1024
local MAXCOPYMEMBERS = 32

local function unhex(h) return (string.gsub(h, '..', function(x) return string.char(tonumber(x, 16)) end)) end
local function hmac(key, msg)
  if #key > 64 then key = unhex(redis.sha1hex(key)) end
  local ipad, opad = {}, {}
  for i = 1, 64 do
    local b = string.byte(key, i) or 0
    ipad[i] = string.char(bit.bxor(b, 0x36))
    opad[i] = string.char(bit.bxor(b, 0x5c))
  end
  return redis.sha1hex(table.concat(opad) .. unhex(redis.sha1hex(table.concat(ipad) .. msg)))
end
-- Compared whole, whatever the first difference.
local function sameText(a, b)
  if #a ~= #b then return false end
  local d = 0
  for i = 1, #a do d = bit.bor(d, bit.bxor(string.byte(a, i), string.byte(b, i))) end
  return d == 0
end
local function plainId(id) return type(id) == 'string' and #id <= 64 and string.match(id, '^[%w_%-]+$') ~= nil end
-- A copy is a flat object of at most 32 plain values (clean texts, finite
-- numbers, yes/no) that names its own account, with a level the teams take.
local function copyTaken(c, id)
  if type(c) ~= 'table' or c.id ~= id then return false end
  local n = 0
  for k, v in pairs(c) do
    n = n + 1
    if n > MAXCOPYMEMBERS or not validKey(k) then return false end
    local t = type(v)
    if t == 'string' then
      if not cleanText(v) then return false end
    elseif t == 'number' then
      if v ~= v or v == math.huge or v == -math.huge then return false end
    elseif t ~= 'boolean' then
      return false
    end
  end
  return whole(c.level, MAXLEVEL)
end

local function cloud(keys, name, argsText)
  -- What a team operation left for its answer is none of this one's.
  DEFER, STEPS, GUARD = {}, {}, nil
  if type(argsText) ~= 'string' or #argsText > MAXCOPY + 4096 then return redis.error_reply('the arguments are too long') end
  local a = cjson.decode(argsText)
  if type(a) ~= 'table' then return redis.error_reply('the arguments are an object') end
  local id = a.id
  if not plainId(id) then return refuse('id') end
  if keys[1] ~= '{Cloud/' .. id .. '}' then return redis.error_reply('the key named is not the copy of ' .. id) end
  local k = keys[1] .. PREFIX .. 'cloud'
  if name == 'cloudLevel' then
    -- All a friend may read of another's copy.
    local l = tonumber(redis.call('HGET', k, 'level'))
    if l then return okay({level = l}) end
    return okay()
  end
  if name ~= 'cloudRead' and name ~= 'cloudSave' then return redis.error_reply('unknown operation ' .. tostring(name)) end
  if #CLOUDKEY < 16 then return refuse('noKey') end
  if type(a.token) ~= 'string' or not sameText(a.token, hmac(CLOUDKEY, 'swapstead-cloud:' .. id)) then return refuse('token') end
  if name == 'cloudRead' then
    local t = redis.call('HGET', k, 'copy')
    if t then return '{"ok":true,"copy":' .. t .. '}' end
    return okay()
  end
  local c = a.copy
  if not copyTaken(c, id) then return refuse('copy') end
  local t = cjson.encode(c)
  if #t > MAXCOPY then return refuse('copy') end
  redis.call('HSET', k, 'copy', t, 'level', enc(c.level))
  return okay()
end

-- ---- the entry ------------------------------------------------------------------------------

-- Only the operator's user may write this key.
local function operator()
  local r = redis.pcall('SET', own('proof!admin'), '1')
  return type(r) == 'table' and r.ok ~= nil
end
-- The children a player's query may order by: those the game's windows use.
local ORDERS = {level = true, userNum = true, score = true, name = true, timestamp = true}
local MAXREAD = 5000
local MAXROWS = 100

local function primitive(ARGV)
  local op = ARGV[1]
  local parts = split(ARGV[2] or '')
  if op == 'set' or op == 'cas' then
    -- Writes of raw nodes are the operator's: a player's user may not write this.
    redis.call('SET', own('proof!admin'), '1')
  end
  local player = (op == 'get' or op == 'query') and not operator()
  BUDGET = player and MAXREAD or nil
  if op == 'set' then
    write(parts, leavesFrom(ARGV, 3), serverNow())
    return 1
  elseif op == 'get' then
    return text(parts) or false
  elseif op == 'cas' then
    local cur = text(parts) or 'null'
    if cur ~= ARGV[3] then return {0, cur} end
    write(parts, leavesFrom(ARGV, 4), serverNow())
    return {1}
  elseif op == 'query' then
    -- ARGV: op, path, order ('key' or child), start sort text or '', end or '', first, last
    local order = ARGV[3]
    local first = tonumber(ARGV[6]) or 0
    local last = tonumber(ARGV[7]) or 0
    if player then
      -- A player reads what a window shows, and makes no index the game
      -- does not use, nor one of a node that is not there.
      if last > MAXROWS then last = MAXROWS end
      if last <= 0 and (first <= 0 or first > MAXROWS) then first = MAXROWS end
      if order ~= '' and (not ORDERS[order] or redis.call('EXISTS', K('c', parts)) == 0) then return {} end
    end
    local zk
    local lo, hi = '-', '+'
    if order == '' then
      zk = K('c', parts)
      if ARGV[4] ~= '' then lo = '[' .. string.sub(ARGV[4], 2) end
      if ARGV[5] ~= '' then hi = '[' .. string.sub(ARGV[5], 2) end
    else
      ensureIndex(parts, order)
      zk = K('i', parts) .. '|' .. order
      if ARGV[4] ~= '' then lo = '[' .. sortForm(string.sub(ARGV[4], 2)) end
      if ARGV[5] ~= '' then hi = '[' .. sortForm(string.sub(ARGV[5], 2)) .. '\255' end
    end
    local ms
    if last > 0 then
      ms = redis.call('ZREVRANGEBYLEX', zk, hi, lo, 'LIMIT', 0, last)
      local r = {}
      for i = #ms, 1, -1 do r[#r + 1] = ms[i] end
      ms = r
    elseif first > 0 then
      ms = redis.call('ZRANGEBYLEX', zk, lo, hi, 'LIMIT', 0, first)
    else
      ms = redis.call('ZRANGEBYLEX', zk, lo, hi)
    end
    local out = {}
    for _, m in ipairs(ms) do
      local k = m
      if order ~= '' then k = keyOf(m) end
      local t = text(with(parts, k))
      if t then
        out[#out + 1] = k
        out[#out + 1] = t
      end
    end
    return out
  end
  return redis.error_reply('unknown operation')
end

redis.register_function('swapstead1', function(KEYS, ARGV)
  -- A cloud copy's call names the copy's own key, whose slot holds all of
  -- it, on a cluster as on one server: it has no bucket.
  if ARGV[1] == 'cloud' then return cloud(KEYS, ARGV[2], ARGV[3]) end
  if CLUSTER then
    CUR = nil
    local t = string.match(KEYS[1] or '', '^{([^}]*)}')
    for i, x in ipairs(TAGS) do if x == t then CUR = i - 1 end end
    if not CUR then return redis.error_reply('a call names its bucket') end
  end
  if ARGV[1] == 'op' then return operate(ARGV[2], ARGV[3]) end
  return primitive(ARGV)
end)
